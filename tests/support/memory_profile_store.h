#pragma once

#include "platform/profile_store.h"

#include <QMap>
#include <QVariant>

namespace vantrel {

// In-memory ProfileStore for tests: keeps each value with its kind, so a test can tell an integer
// from a string from raw bytes, and can fail its writes.
class MemoryProfileStore final : public ProfileStore {
public:
    enum class Kind { Integer, String, Binary };
    struct Value {
        Kind kind;
        QVariant data;
    };

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) override;
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) override;
    std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) override;

    bool WriteProfileInt(const QString& section, const QString& entry, int value) override;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value) override;
    bool WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value) override;

    void BeginBatch() override { ++batchDepth; }
    bool EndBatch() override;

    // Test access.
    const Value* Find(const QString& section, const QString& entry) const;
    int size() const { return static_cast<int>(values.size()); }
    int writeCount = 0;
    // Saves a file-backed store would make: one per write outside a batch, one per batch of writes.
    int saveCount = 0;
    bool failWrites = false;

private:
    bool Store(const QString& section, const QString& entry, Kind kind, const QVariant& data);
    QMap<QString, Value> values;
    int batchDepth = 0;
    bool batchWritten = false;
};

}  // namespace vantrel
