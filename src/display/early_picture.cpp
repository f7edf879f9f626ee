/*
 * Runs one worker thread that picks a file from the start-up arguments, reads it, and then sleeps
 * until it gets a draw size or is told that none will come. The threads share the path, the rule,
 * the flags and the result under one mutex, and one condition variable signals each change.
 * DecodeAt has an effect only before Take or Discard, since both end the wait for a rule.
 */
#include "display/early_picture.h"

#include "display/decoders/orientation.h"
#include "display/picture_types.h"
#include "image/picture_image.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <utility>

namespace vantrel {

namespace {
std::atomic<CEarlyPicture*> started{nullptr};

// Names as a folder's list orders them: case folded first, then exactly.
bool NameBefore(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // "A.png" and "a.png" tie when folded, so the exact comparison puts "A.png" first and the
    // order never depends on how the folder is listed.
    return folded != 0 ? folded < 0 : a < b;
}

bool IsPictureName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return false;
    const PictureType* type = PictureTypeOfExtension(QStringView(name).sliced(dot + 1));
    return type && type->Available();
}
}  // namespace

CEarlyPicture::CEarlyPicture(QStringList arguments) : arguments(std::move(arguments)) {
    if (this->arguments.isEmpty()) return;
    // Noted before the thread starts, so that Take can tell whether the setting has changed since.
    orientation = StoredOrientationApplied();
    worker = std::thread([this] { Run(); });
}

QString CEarlyPicture::Path() {
    if (!worker.joinable()) return {};
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return told; });
    return path;
}

CEarlyPicture::~CEarlyPicture() {
    // Without this the thread could wait for a rule for ever, and the join would not return.
    Discard();
    if (worker.joinable()) worker.join();
}

void CEarlyPicture::Run() {
    const QString first = FirstPictureOf(arguments);
    {
        // The path is told before the slow read, so Path waits only for the file to be chosen.
        const std::lock_guard lock(mutex);
        path = first;
        told = true;
        wake.notify_all();
    }
    auto image = std::make_unique<CPictureImage>();
    const bool read = !first.isEmpty() && image->LoadFromFile(first);
    std::unique_lock lock(mutex);
    wake.wait(lock, [this] { return rule || ended; });
    if (read && rule && !discarded) {
        // The rule is copied and the lock released, so Discard need not wait for the decode to
        // finish.
        const SizeRule drawSize = rule;
        lock.unlock();
        if (const auto request = image->RequestRaster(drawSize(image->GetSize())))
            image->AdoptRaster(*request, CPictureImage::RenderRaster(*request));
        lock.lock();
    }
    // Checked again because Discard may have come while the lock was released.
    if (read && !discarded) result = std::move(image);
    done = true;
    wake.notify_all();
    lock.unlock();
    image.reset();  // a discarded picture goes here, off the window's thread
}

void CEarlyPicture::DecodeAt(SizeRule drawSize) {
    const std::lock_guard lock(mutex);
    if (rule || ended || !drawSize) return;
    rule = std::move(drawSize);
    wake.notify_all();
}

std::unique_ptr<CPictureImage> CEarlyPicture::Take() {
    if (!worker.joinable()) return nullptr;
    std::unique_lock lock(mutex);
    // With no rule set, this wakes the thread to hand over the picture without a raster.
    ended = true;
    wake.notify_all();
    wake.wait(lock, [this] { return done; });
    // Read under another orientation setting than the one in force now: not the picture wanted.
    if (orientation != StoredOrientationApplied()) result.reset();
    return std::move(result);
}

void CEarlyPicture::Discard() {
    const std::lock_guard lock(mutex);
    ended = discarded = true;
    result.reset();
    wake.notify_all();
}

QString CEarlyPicture::FirstPictureOf(const QStringList& arguments) {
    if (arguments.isEmpty()) return {};
    const QString& first = arguments.first();
    const QFileInfo info(first);
    if (info.isFile()) return IsPictureName(info.fileName()) ? first : QString();
    if (!info.isDir()) return {};
    QString best;
    // One pass keeps the smallest name, so the listing needs no sorting.
    for (const QString& name : QDir(first).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (IsPictureName(name) && (best.isEmpty() || NameBefore(name, best))) best = name;
    if (best.isEmpty()) return {};
    return (first.endsWith(u'/') ? first : first + u'/') + best;
}

CEarlyPicture* CEarlyPicture::Started() { return started.load(); }
void CEarlyPicture::SetStarted(CEarlyPicture* early) { started.store(early); }

}  // namespace vantrel
