#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantrel {

// The per-user settings store: named values in sections, each an integer, a string or raw bytes.
// A missing value (or one of another kind) reads back as the caller's default.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    virtual int GetProfileInt(const QString& section, const QString& entry, int defaultValue) = 0;
    virtual QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) = 0;
    // The raw bytes of a value; nothing when it is missing.
    virtual std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) = 0;

    virtual bool WriteProfileInt(const QString& section, const QString& entry, int value) = 0;
    virtual bool WriteProfileString(const QString& section, const QString& entry, const QString& value) = 0;
    virtual bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value) = 0;
};

}  // namespace vantrel
