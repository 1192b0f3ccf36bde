#pragma once
#include <string>
#include <vector>

#include "tools/orvpack/resource_tree.h"

// Gives a PE32 image a new resource section: the image's own resources with
// `added` merged in (an added resource replaces one of the same type, name and
// language). The resource section must be the image's last section; it is
// rewritten in place and the headers that describe it are updated.
bool addResources(std::vector<uint8_t>& image, const std::vector<ResourceItem>& added, std::string& error);
