#include "ui/write_cause.h"

#include <gtest/gtest.h>

TEST(WriteCause, SystemCodesSortIntoWhatThePlayerCanDo) {
    struct Case {
        uint32_t error;
        bool isFolder;
        bool shortWrite;
        WriteCause cause;
    } cases[] = {
        {112, false, false, WriteCause::diskFull},   // disk full
        {39, false, false, WriteCause::diskFull},    // handle disk full
        {0, false, true, WriteCause::diskFull},      // a short write without a code
        {87, false, true, WriteCause::diskFull},     // the runtime's failed straddling write
        {32, false, false, WriteCause::inUse},       // sharing violation
        {33, false, false, WriteCause::inUse},       // lock violation
        {1224, false, false, WriteCause::inUse},     // a mapped file
        {5, false, false, WriteCause::readOnly},     // access denied
        {19, false, false, WriteCause::readOnly},    // write protected
        {5, true, false, WriteCause::inTheWay},      // a folder has the file's name
        {80, false, false, WriteCause::inTheWay},    // file exists
        {183, false, false, WriteCause::inTheWay},   // already exists
        {3, false, false, WriteCause::inTheWay},     // a file where a folder must go
        {0, false, false, WriteCause::unknown},
        {87, false, false, WriteCause::unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyWriteError(c.error, c.isFolder, c.shortWrite), c.cause)
            << c.error << " folder " << c.isFolder << " short " << c.shortWrite;
}
