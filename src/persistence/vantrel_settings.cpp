// Filled in with the settings table; until then the fields keep their defaults.
#include "persistence/vantrel_settings.h"

#include "platform/profile_store.h"

namespace vantrel {

void CVantrelSettings::ReadSettings(ProfileStore&) {}
void CVantrelSettings::WriteSettings(ProfileStore&) const {}

QString CVantrelSettings::ReadTempString(ProfileStore& store) {
    return store.GetProfileString(Section, QStringLiteral("TempString"), QString());
}
void CVantrelSettings::WriteTempString(ProfileStore& store, const QString& value) {
    store.WriteProfileString(Section, QStringLiteral("TempString"), value);
}
QString CVantrelSettings::ReadFindPlacement(ProfileStore& store) {
    return store.GetProfileString(Section, QStringLiteral("FindPlacement"), QString());
}
void CVantrelSettings::WriteFindPlacement(ProfileStore& store, const QString& value) {
    store.WriteProfileString(Section, QStringLiteral("FindPlacement"), value);
}

}  // namespace vantrel
