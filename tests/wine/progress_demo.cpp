// Drives the progress window through a simulated patch run: the steps a real
// run shows, with work between the pumps, then the wait for OK. Used for the
// screenshots; it touches no files.
#include <windows.h>
#include <commctrl.h>

#include "ui/message_pump.h"
#include "ui/progress_window.h"
#include "ui/string_ids.h"

namespace {

const char* const kFiles[] = {
    "ORVANEEMBERLINE.EXE", "DATA\\MAPS.PAK",     "DATA\\SOUND.PAK",      "DATA\\MUSIC.PAK",
    "DATA\\TEXTURES.PAK",  "DATA\\MODELS.PAK",   "DATA\\SCRIPTS.PAK",    "RES\\BIN\\CONFIG.BIN",
    "RES\\BIN\\INPUT.BIN", "RES\\TEXT\\UI.TXT",  "DATA\\INTRO.PAK",      "DATA\\CAMPAIGN.PAK",
};

// Stands in for the work of one file while the window stays responsive.
void work(ProgressWindow& progress, DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        progress.pumpMessages();
        Sleep(20);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    InitCommonControls();
    ProgressWindow* progress = new ProgressWindow;
    progress->createWindow(instance);
    progress->enableOk(false);
    progress->setTitle(kStrUpdatingTitle, "1.85", "1.91");
    // Every file is verified, then six are rebuilt: 18 files of 8 MB.
    const uint64_t fileBytes = 8u << 20;
    progress->planRun(18 * fileBytes, 18);
    progress->appendLine(kStrUpdatingTitle, "1.85", "1.91");
    progress->appendLine(kStrVerifying, 1, 85);
    for (const char* file : kFiles) {
        progress->beginItem(fileBytes);
        progress->setStatus(kStrCheckingFile, file);
        work(*progress, 150);
        progress->endItem();
    }
    progress->appendLine(kStrNoCrcForFile, "DATA\\README.TXT", 1, 85);
    drainMessages();
    // The middle of the run: deltas being applied.
    for (int i = 0; i < 6; ++i) {
        progress->beginItem(fileBytes);
        progress->setStatusText("%s", kFiles[i]);
        for (int part = 0; part < 4; ++part) {
            work(*progress, 125);
            progress->workDone(fileBytes / 4);
        }
        progress->endItem();
    }
    progress->setStatusText("");
    progress->showSuccess(kStrPatchDoneTitle, "1.91");
    progress->appendLine(kStrPatchApplied, "1.91");
    progress->waitForOk(true);
    delete progress;
    return 0;
}
