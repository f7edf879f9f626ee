/*
 * Keeps settings in one map keyed by section and entry, each value tagged with the kind it was
 * written as. Writers go through Store, which also counts writes and saves; readers go through
 * Find and fall back when the kind differs. Batches nest, and their writes count as one save at
 * the outermost end.
 */
#include "support/memory_profile_store.h"

namespace vantrel {

namespace {
QString Key(const QString& section, const QString& entry) { return section + QLatin1Char('/') + entry; }
}  // namespace

const MemoryProfileStore::Value* MemoryProfileStore::Find(const QString& section, const QString& entry) const {
    const auto it = values.constFind(Key(section, entry));
    return it == values.cend() ? nullptr : &it.value();
}

int MemoryProfileStore::GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
    const Value* value = Find(section, entry);
    // The string "5" read as an integer gives defaultValue, not 5.
    return value && value->kind == Kind::Integer ? value->data.toInt() : defaultValue;
}

QString MemoryProfileStore::GetProfileString(const QString& section, const QString& entry,
                                             const QString& defaultValue) {
    const Value* value = Find(section, entry);
    return value && value->kind == Kind::String ? value->data.toString() : defaultValue;
}

std::optional<QByteArray> MemoryProfileStore::GetProfileBinary(const QString& section, const QString& entry) {
    const Value* value = Find(section, entry);
    if (!value || value->kind != Kind::Binary) return std::nullopt;
    return value->data.toByteArray();
}

bool MemoryProfileStore::Store(const QString& section, const QString& entry, Kind kind, const QVariant& data) {
    // Counted before the failWrites check, so a failed write still raises the counters but leaves
    // the old value in place.
    ++writeCount;
    if (batchDepth > 0)
        batchWritten = true;
    else
        ++saveCount;
    if (failWrites) return false;
    values.insert(Key(section, entry), Value{kind, data});
    return true;
}

bool MemoryProfileStore::EndBatch() {
    // From depth 2 the first call only lowers it to 1 and returns true, even with failWrites set;
    // the second reaches 0 and goes on.
    if (batchDepth == 0 || --batchDepth > 0) return true;
    if (batchWritten) ++saveCount;
    batchWritten = false;
    return !failWrites;
}

bool MemoryProfileStore::WriteProfileInt(const QString& section, const QString& entry, int value) {
    return Store(section, entry, Kind::Integer, value);
}

bool MemoryProfileStore::WriteProfileString(const QString& section, const QString& entry, const QString& value) {
    return Store(section, entry, Kind::String, value);
}

bool MemoryProfileStore::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value) {
    return Store(section, entry, Kind::Binary, value);
}

}  // namespace vantrel
