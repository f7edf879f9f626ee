#pragma once

#include "platform/profile_store.h"

#include <QSettings>

namespace vantrel {

// ProfileStore over QSettings in the native format: organisation "Vantrel", application = the
// executable's base name. On Linux an INI file under the user's config folder. A section is a
// group. Outside a batch every write is flushed at once and every read sees what other processes
// wrote, as a shared per-user store must (the instance hand-off passes through it); a batch reads
// the file once at its start and saves it once at its end.
class SettingsProfileStore final : public ProfileStore {
public:
    explicit SettingsProfileStore(const QString& applicationName);

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) override;
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) override;
    std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) override;

    bool WriteProfileInt(const QString& section, const QString& entry, int value) override;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value) override;
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value) override;

    void BeginBatch() override;
    bool EndBatch() override;

    QString fileName() const { return settings.fileName(); }

private:
    QVariant Read(const QString& section, const QString& entry);
    bool Write(const QString& section, const QString& entry, const QVariant& value);

    QSettings settings;
    int batchDepth = 0;
};

}  // namespace vantrel
