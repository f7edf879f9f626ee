// A slide show file of arbitrary bytes: read into lines, each line split into fields, and the lines
// loaded in record mode. The working folder holds a few real pictures and a folder, so records
// naming "a.png", "b.bmp" or "d" restore their fields. Properties: splitting loses nothing, and a
// loaded show saved and loaded again keeps every picture's values.
#include "acquisition/loader_host.h"
#include "acquisition/picture_loader.h"
#include "engine/picture_item.h"
#include "engine/slide_show.h"
#include "engine/slide_show_file.h"
#include "fuzz_support.h"
#include "persistence/split_fields.h"
#include "persistence/vantrel_settings.h"
#include "support/quiet_slide_show_host.h"
#include "support/test_platform.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <string>

using namespace vantrel;
using vantrel::fuzz::Expect;

namespace {

// The quiet slide show host, and the loader's share of the same window (the status text, the
// repaint and the pump serve both).
class Host final : public LoaderHost, public test::QuietSlideShowHost {
public:
    QWidget* OwnerWindow() override { return &owner; }
    void SetStatusText(const QString&, bool) override {}
    void InvalidatePicture() override {}
    void PumpMessages() override {}
    void SetPainting(bool) override {}

    QWidget owner;
};

// The values a record restores, in a comparable form.
std::string Values(const CPictureItem& item) {
    return std::to_string(item.rotation) + ' ' + std::to_string(item.zoom) + ' ' + std::to_string(item.panValid) + ' ' +
           std::to_string(item.panRect.top) + ' ' + std::to_string(item.panRect.left) + ' ' +
           std::to_string(item.panRect.bottom) + ' ' + std::to_string(item.panRect.right) + ' ' +
           item.caption.toStdString() + ' ' + std::to_string(item.placement) + ' ' + item.path.toStdString();
}

std::vector<std::string> LoadRecords(const QStringList& lines, CVantrelSettings& settings) {
    test::TestPlatform services;
    Host host;
    CSlideShow show(settings, host);
    show.SetRunning(false);
    CPictureLoader loader(show, settings, services.platform, host);
    Expect(loader.LoadPictureList(lines, true), "a record load completes");
    Expect(show.Pictures().Count() <= lines.size() * 2 + 1, "no more pictures than the records and the folder hold");
    std::vector<std::string> values;
    for (int i = 0; i < show.Pictures().Count(); ++i) values.push_back(Values(show.Pictures().At(i)));

    CSlideShowFile file;
    file.SetPath(QStringLiteral("saved.vtl"));
    Expect(file.Write(show.Pictures()), "the loaded show can be saved");
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    static QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    picture.save(QStringLiteral("a.png"));
    picture.save(QStringLiteral("b.bmp"));
    QDir().mkdir(QStringLiteral("d"));
    picture.save(QStringLiteral("d/c.gif"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile out(QStringLiteral("show.vtl"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        out.write(fuzz::Bytes(data, size));
    }
    CSlideShowFile file;
    file.SetPath(QStringLiteral("show.vtl"));
    QStringList lines;
    Expect(file.Read(lines), "an existing file is read");
    for (const QString& line : lines) {
        const QByteArray bytes = line.toLocal8Bit();
        Expect(bytes.size() <= 1023 * 3, "a piece holds at most 1023 bytes");  // local 8-bit may grow them
        const std::vector<std::string> fields = SplitFields(bytes.toStdString());
        std::string joined;
        for (std::size_t i = 0; i < fields.size(); ++i) joined += (i ? "@" : "") + fields[i];
        Expect(joined == bytes.toStdString(), "the fields joined give the line back");
        Expect(bytes.isEmpty() == fields.empty(), "only an empty line has no fields");
    }

    // The first byte chooses the memory mode, so load-time decoding and turns are covered too.
    CVantrelSettings settings;
    settings.SortType = 0;
    settings.AutoRunOnLoad = 0;
    settings.LoadPicsToMem = size > 0 ? data[0] % 3 : 0;
    const std::vector<std::string> first = LoadRecords(lines, settings);

    CSlideShowFile saved;
    saved.SetPath(QStringLiteral("saved.vtl"));
    QStringList again;
    Expect(saved.Read(again), "the saved show is read");
    const std::vector<std::string> second = LoadRecords(again, settings);
    // A record longer than a read piece is cut on reading, as the format has it.
    const bool fits =
        std::all_of(again.begin(), again.end(), [](const QString& line) { return line.toLocal8Bit().size() < 1023; });
    if (fits) Expect(first == second, "a saved show loads with the same values");
    return 0;
}
