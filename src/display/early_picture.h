#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel {

class CPictureImage;

// The picture a start-up will most likely show first, read from its file on a thread of its own
// while the program starts (the window system, the window and the list are made meanwhile), and
// decoded there as soon as the size it will be drawn at is known. The picture cache takes it over
// when the first picture painted is this file; otherwise it is let go.
class CEarlyPicture {
public:
    // The device size a picture of `natural` pixels is drawn at.
    using SizeRule = std::function<QSize(QSize natural)>;

    // Starts at once, on its thread: tells the first picture of a start-up with these pictures and
    // folders on its command line (FirstPictureOf, which may list a large folder) and reads it.
    // No arguments start nothing.
    explicit CEarlyPicture(QStringList arguments);
    // Lets the work go and waits for the thread.
    ~CEarlyPicture();
    CEarlyPicture(const CEarlyPicture&) = delete;
    CEarlyPicture& operator=(const CEarlyPicture&) = delete;

    // The file it reads (empty when none could be told), once its thread has told it.
    QString Path();
    // The picture's raster is made at the size the rule gives (the first rule counts).
    void DecodeAt(SizeRule rule);
    // Waits for the read (and for the decode when one was asked for) and hands the picture over,
    // read and not turned; null when it could not be read, was let go or taken already.
    std::unique_ptr<CPictureImage> Take();
    // The first picture shown is another one: the thread lets its work go.
    void Discard();

    // The file a start-up with these pictures and folders on its command line will show first, as
    // far as it can be told before the list is loaded: a picture named first, or the first picture
    // by name in a folder named first; empty when it cannot be told.
    static QString FirstPictureOf(const QStringList& arguments);

    // The one a start-up made, for the window's picture cache to take (null when none).
    static CEarlyPicture* Started();
    static void SetStarted(CEarlyPicture* early);

private:
    void Run();

    const QStringList arguments;
    QString path;
    bool told = false;  // `path` is set
    std::mutex mutex;
    std::condition_variable wake;
    SizeRule rule;
    bool ended = false;       // taken or let go: no rule comes any more
    bool discarded = false;   // the work is not wanted
    bool done = false;        // the thread has finished its work
    bool orientation = true;  // stored orientations were applied when it was read
    std::unique_ptr<CPictureImage> result;
    std::thread worker;
};

}  // namespace vantrel
