/*
 * Wraps locatePackage for startup: it passes the headers and resource section it has found back
 * through the references even on failure, and it shows any failure in an error box.
 */
#include "package/open_package.h"

#include "package/pe_image.h"
#include "ui/message_box.h"

const uint8_t* openPackage(HINSTANCE instance, const uint8_t*& view, uint32_t viewSize, const uint8_t*& ntHeaders) {
    PackageDirectory package;
    PackageOpenResult result = locatePackage(view, viewSize, package);
    if (package.ntHeaders) ntHeaders = package.ntHeaders;
    if (package.resourceSection) view = package.resourceSection;
    if (result != PackageOpenResult::Opened) {
        showMessage(instance, packageOpenMessage(result), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    return package.typeDirectory;
}
