#include "app/vantrel_app.h"

#include "app/vantrel_dlg.h"
#include "persistence/vantrel_settings.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace vantrel {

int CVantrelApp::Run(const QStringList& args) {
    commandLine = CCommandLineArgs::Parse(args);
    if (HandOffToRunningInstance()) return 0;

    CVantrelDlg dialog(platform, commandLine.arguments);
    // A session that ends (SIGTERM) or Ctrl+C (SIGINT) ends the program the normal way: open
    // dialogs close, then the shutdown order runs and the settings are kept.
    TerminationSignals terminationSignals([&dialog](int) {
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (!modal->close()) break;
        }
        dialog.EndDialog(0);
    });
    dialog.OnInitDialog();
    dialog.DoModal();
    dialog.DestroyWindow();
    return 0;
}

bool CVantrelApp::HandOffToRunningInstance() {
    if (!platform.instance.IsRunning()) return false;
    QString path;
    CVantrelSettings::WriteTempString(platform.profile, QString());
    if (commandLine.StartsWithSlideShow()) {
        // Absolute, so the running window (with its own working folder) finds the same file.
        path = QFileInfo(commandLine.arguments.first()).absoluteFilePath();
        CVantrelSettings::WriteTempString(platform.profile, path);
    }
    return platform.instance.SendHandOff(path);
}

}  // namespace vantrel
