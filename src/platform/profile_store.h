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

    // A batch of values read or written together: writes inside it are saved in one go when the
    // outermost batch ends (one atomic save of the store), and reads see one state of the store.
    // Batches nest. EndBatch is false when that save failed; a write inside a batch reports only
    // what it could know at once. A store without saves of its own needs neither.
    virtual void BeginBatch() {}
    virtual bool EndBatch() { return true; }
};

// A batch for the life of this object (or until End).
class ProfileBatch {
public:
    explicit ProfileBatch(ProfileStore& store) : store(store) { store.BeginBatch(); }
    ~ProfileBatch() {
        if (open) store.EndBatch();
    }
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;

    // Ends the batch now: false when its save failed.
    bool End() {
        open = false;
        return store.EndBatch();
    }

private:
    ProfileStore& store;
    bool open = true;
};

}  // namespace vantrel
