/*
 * Stores typed values in a QSettings file through one Read and one Write, which decide when to
 * synchronise with the disk. Outside a batch each access synchronises; inside one, only the
 * outermost BeginBatch and EndBatch do. Writes in a batch therefore return true before anything is
 * saved, and the outermost EndBatch reports whether the save worked.
 */
#include "platform/settings_profile_store.h"

namespace vantrel {

namespace {
// QSettings takes the slash as the group separator, which makes the section a group.
QString Key(const QString& section, const QString& entry) { return section + QLatin1Char('/') + entry; }
}  // namespace

SettingsProfileStore::SettingsProfileStore(const QString& applicationName)
    : settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"), applicationName) {}

QVariant SettingsProfileStore::Read(const QString& section, const QString& entry) {
    if (batchDepth == 0) settings.sync();  // pick up what another process stored meanwhile
    return settings.value(Key(section, entry));
}

bool SettingsProfileStore::Write(const QString& section, const QString& entry, const QVariant& value) {
    settings.setValue(Key(section, entry), value);
    if (batchDepth > 0) return true;  // saved when the batch ends
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void SettingsProfileStore::BeginBatch() {
    if (batchDepth++ == 0) settings.sync();
}

bool SettingsProfileStore::EndBatch() {
    // An unmatched call changes nothing and keeps the depth from going negative.
    if (batchDepth == 0) return true;
    if (--batchDepth > 0) return true;
    // QSettings writes the whole file beside the old one and renames it over it: one atomic save.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

int SettingsProfileStore::GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
    const QVariant value = Read(section, entry);
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    // Stored as text in the INI form; anything that is not a 32-bit number reads as the default.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    // The range spans signed and unsigned 32-bit numbers. Those above INT32_MAX wrap to negative:
    // 4294967295 is returned as -1, while 4294967296 gives the default.
    if (!ok || number < INT32_MIN || number > UINT32_MAX) return defaultValue;
    return static_cast<int>(static_cast<qint32>(static_cast<quint32>(number)));
}

QString SettingsProfileStore::GetProfileString(const QString& section, const QString& entry,
                                               const QString& defaultValue) {
    const QVariant value = Read(section, entry);
    // Binary entries are not passed off as text; GetProfileBinary likewise refuses entries of
    // other types.
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray) return defaultValue;
    return value.toString();
}

std::optional<QByteArray> SettingsProfileStore::GetProfileBinary(const QString& section, const QString& entry) {
    const QVariant value = Read(section, entry);
    if (!value.isValid() || value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

bool SettingsProfileStore::WriteProfileInt(const QString& section, const QString& entry, int value) {
    return Write(section, entry, value);
}

bool SettingsProfileStore::WriteProfileString(const QString& section, const QString& entry, const QString& value) {
    return Write(section, entry, value);
}

bool SettingsProfileStore::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value) {
    return Write(section, entry, value);
}

}  // namespace vantrel
