#include "app/vantrel_app.h"

#include "app/vantrel_dlg.h"
#include "persistence/vantrel_settings.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace vantrel {

namespace {

constexpr int EndingSweepMs = 100;

// Ends every open modal dialog with its cancel result, bypassing its own cancel handling (which
// may ask a question of its own).
void DismissModalDialogs() {
    for (int guard = 0; guard < 100; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (auto* box = qobject_cast<QDialog*>(modal)) {
            box->done(QDialog::Rejected);
        } else {
            modal->hide();
        }
    }
}

}  // namespace

int CVantrelApp::Run(const QStringList& args) {
    commandLine = CCommandLineArgs::Parse(args);
    if (HandOffToRunningInstance()) return 0;

    CVantrelDlg dialog(platform, commandLine.arguments);
    // A session that ends (SIGTERM) or Ctrl+C (SIGINT) ends the program the normal way: open
    // dialogs are dismissed without their own questions, then the shutdown order runs and the
    // settings are kept. The sweep repeats until the window's loop has ended, in case a command
    // that was waiting on a dialog opens another one on its way out.
    QTimer endingSweep;
    endingSweep.setInterval(EndingSweepMs);
    QObject::connect(&endingSweep, &QTimer::timeout, [] { DismissModalDialogs(); });
    TerminationSignals terminationSignals([&dialog, &endingSweep](int) {
        DismissModalDialogs();
        dialog.EndDialog(0);
        endingSweep.start();
    });
    dialog.OnInitDialog();
    dialog.DoModal();
    dialog.DestroyWindow();
    return 0;
}

bool CVantrelApp::HandOffToRunningInstance() {
    if (!platform.instance.IsRunning()) return false;
    CVantrelSettings::WriteTempString(platform.profile, QString());
    // Absolute, so the running window (with its own working folder) finds the same files.
    const auto absolute = [](const QString& path) { return QFileInfo(path).absoluteFilePath(); };
    if (commandLine.StartsWithSlideShow()) {
        const QString path = absolute(commandLine.arguments.first());
        CVantrelSettings::WriteTempString(platform.profile, path);
        return platform.instance.SendHandOff(path);
    }
    if (commandLine.arguments.isEmpty()) return platform.instance.SendHandOff(QString());  // asks for a folder
    // Pictures and folders: the running window loads them as its own command line.
    QStringList paths;
    for (const QString& path : commandLine.arguments) paths << absolute(path);
    return platform.instance.SendPaths(paths);
}

}  // namespace vantrel
