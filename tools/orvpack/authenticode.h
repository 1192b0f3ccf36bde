#pragma once
// Authenticode signing of a finished patch executable with osslsigncode
// (SHA-256). The signature goes behind the last section, outside the image,
// where the patcher's reading of its own resource section never looks.
#include <string>

// Signs `input` into `output` (which must not exist yet). The signing time is
// SOURCE_DATE_EPOCH when that is set, so signed builds can be reproduced.
// False with osslsigncode's own words in `error`.
bool signWithAuthenticode(const std::string& input, const std::string& output, const std::string& certificate,
                          const std::string& key, std::string& error);
