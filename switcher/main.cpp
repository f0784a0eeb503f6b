// hopvane.exe: the notification-area tool that switches the system's active
// source-control provider. It takes no command-line arguments.
#include "Switcher.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    CSwitcher switcher(instance);
    switch (switcher.Start()) {
    case CSwitcher::StartResult::AlreadyRunning:
        return 0;
    case CSwitcher::StartResult::Failed:
        switcher.ShowStartError(switcher.LastError());
        return 1;
    case CSwitcher::StartResult::Started:
        break;
    }
    int code = switcher.Run();
    switcher.Stop();
    return code;
}
