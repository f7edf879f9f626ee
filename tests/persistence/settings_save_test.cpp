// Writing the settings to the per-user file saves the file once, whole, for all values.
#include "persistence/vantrel_settings.h"
#include "platform/settings_profile_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace vantrel {
namespace {

// Counts the saves of a file of a folder: a new file linked in under its name, or another moved
// onto it.
class Saves {
public:
    Saves(const QString& folder, const QString& name) : name(QFile::encodeName(name)) {
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0) inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~Saves() {
        if (fd >= 0) close(fd);
    }
    Saves(const Saves&) = delete;
    Saves& operator=(const Saves&) = delete;

    bool IsValid() const { return fd >= 0; }
    // The saves since the last call.
    int Take() {
        int count = 0;
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (;;) {
            const ssize_t read = ::read(fd, buffer.data(), buffer.size());
            if (read <= 0) break;
            for (ssize_t at = 0; at < read;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0 && name == event->name) ++count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    QByteArray name;
    int fd = -1;
};

TEST(SettingsSave, AllValuesAreWrittenInOneSaveOfTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const QString folder = dir.filePath(QStringLiteral("Vantrel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Saves saved(folder, QStringLiteral("save-test.conf"));
    ASSERT_TRUE(saved.IsValid());

    SettingsProfileStore store(QStringLiteral("save-test"));
    CVantrelSettings settings;
    settings.SlideSecInterva = 17;
    settings.PreviewLoadDir = QStringLiteral("/pictures");
    EXPECT_TRUE(settings.WriteSettings(store));
    EXPECT_EQ(saved.Take(), 1);

    // A second write saves it once more; a single value outside a batch is saved at once.
    settings.AutoHide = 1;
    EXPECT_TRUE(settings.WriteSettings(store));
    EXPECT_EQ(saved.Take(), 1);
    EXPECT_TRUE(store.WriteProfileString(QStringLiteral("Config"), QStringLiteral("TempString"), QStringLiteral("x")));
    EXPECT_EQ(saved.Take(), 1);

    // Another process's view of the file: every value is there.
    SettingsProfileStore other(QStringLiteral("save-test"));
    CVantrelSettings read;
    read.ReadSettings(other);
    EXPECT_EQ(read.SlideSecInterva, 17);
    EXPECT_EQ(read.AutoHide, 1);
    EXPECT_EQ(read.PreviewLoadDir, QStringLiteral("/pictures"));
    EXPECT_EQ(read.LfPicText, settings.LfPicText);
    EXPECT_EQ(saved.Take(), 0) << "reading saves nothing";
}

}  // namespace
}  // namespace vantrel
