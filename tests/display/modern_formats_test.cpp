/*
 * Encodes a small quadrant picture in the newer formats, writes it to a file, loads it through
 * CPictureImage and checks the size and colours drawn. Samples() feeds three of the tests; the
 * others build their own cases. HEIF and JPEG XL cases exist only where the build has their
 * macros. The memory status and the module folders outlive a single picture, so the tests that
 * change them put them back after their loops.
 */
#include "display/decoders/decoder_module.h"
#include "display/decoders/picture_decoder.h"
#include "display/decoders/picture_format.h"
#include "display/decoders/render_limits.h"
#include "display/picture_types.h"
#include "image/picture_image.h"
#include "support/fixed_memory_status.h"

#include "support/fixtures.h"
#include "support/modern_pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace vantrel {
namespace {

// Width and height differ, so a missed quarter turn shows in the size alone: 64 x 48 against 48 x
// 64.
constexpr QSize Natural(64, 48);

struct Sample {
    const char* name;  // also the file's extension
    PictureFormat format;
    QByteArray bytes;
    int tolerance;
};

// Every newer format this build reads, as a quadrant picture of 64 x 48.
std::vector<Sample> Samples() {
    const QImage upright = test::QuadrantPicture(Natural);
    std::vector<Sample> samples = {
        {"webp", PictureFormat::WebP, test::EncodedWith(upright, "webp", 100), 4},
        {"svg", PictureFormat::Svg, test::QuadrantSvg(Natural), 0},
    };
#ifdef VANTREL_HAVE_HEIF
    samples.push_back({"heic", PictureFormat::Heif, test::HeifEncoded(upright, false), 24});
    samples.push_back({"avif", PictureFormat::Avif, test::HeifEncoded(upright, true), 24});
#endif
#ifdef VANTREL_HAVE_JXL
    // Two files of one format: the first must give exact colours, the second may differ by up to
    // 24.
    samples.push_back({"jxl", PictureFormat::Jxl, test::JxlEncoded(upright, true), 0});
    samples.push_back({"jxl", PictureFormat::Jxl, test::JxlEncoded(upright, false), 24});
#endif
    return samples;
}

using ModernFormatsTest = test::PictureFileTest;

TEST_F(ModernFormatsTest, EachLoadsByContentAndDrawsAtNaturalAndReducedSize) {
    const std::vector<Sample> samples = Samples();
#if defined(VANTREL_HAVE_HEIF) && defined(VANTREL_HAVE_JXL)
    // Two samples are in each build and the two macros add two apiece: 2 + 2 + 2 = 6.
    EXPECT_EQ(samples.size(), 6u) << "every reader is built in here";
#endif
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        ASSERT_FALSE(sample.bytes.isEmpty());
        // first() needs a length within the view, so a sample shorter than the sniffing limit is
        // passed whole.
        EXPECT_EQ(DetectPictureFormat(QByteArrayView(sample.bytes).first(qMin(sample.bytes.size(), kFormatSniffBytes))),
                  sample.format);
        CPictureImage picture;
        // The content decides, not the name.
        ASSERT_TRUE(picture.LoadFromFile(Write(QStringLiteral("picture.bin"), sample.bytes)));
        EXPECT_EQ(picture.GetSize(), Natural);
        EXPECT_EQ(QSize(int(picture.width), int(picture.height)), Natural);
        test::ExpectUprightQuadrants(test::DrawnFilling(picture, Natural), sample.tolerance, sample.name);
        // Natural / 4 is 16 x 12. Reduced drawing is allowed 8 more than the sample's tolerance: 8
        // for SVG, 32 for HEIC.
        test::ExpectUprightQuadrants(test::DrawnFilling(picture, Natural / 4), sample.tolerance + 8, sample.name);
        // A quarter turn turns it as any other picture.
        picture.RotateFlip(Rotate90FlipNone);
        EXPECT_EQ(picture.GetSize(), Natural.transposed());
        // The turned picture is drawn at 48 x 64 and the result turned back, so the same upright
        // check serves here too.
        test::ExpectUprightQuadrants(
            test::DrawnFilling(picture, Natural.transposed()).transformed(QTransform().rotate(-90)), sample.tolerance,
            sample.name);
    }
}

TEST_F(ModernFormatsTest, SvgIsRenderedAtTheSizeShownNotEnlarged) {
    CPictureImage picture;
    ASSERT_TRUE(picture.LoadFromFile(Write("quadrants.svg", test::QuadrantSvg({24, 16}))));
    // Ten times the file's own 24 x 16. A bitmap made at that size and smoothly enlarged would mix
    // the colours around the boundary.
    const QImage drawn = test::DrawnFilling(picture, {240, 160});
    // The boundary between the top quadrants at x = 120: full colours on both sides, no blur.
    for (const int x : {118, 119, 120, 121}) {
        // Pixels 118 and 119 belong to the left quadrant, 120 and 121 to the right.
        const QRgb expected = test::QuadrantColours[x < 120 ? 0 : 1];
        EXPECT_EQ(drawn.pixel(x, 40), expected) << x;
    }
}

TEST_F(ModernFormatsTest, TheFilesOwnTurnsAndMirrorsAreApplied) {
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // StoredForOrientation lays out the pixels as a file with that orientation holds them, and the
    // encoder records the number. Loading has to undo exactly that.
    const QImage upright = test::QuadrantPicture(Natural);
    std::vector<Case> cases;
#ifdef VANTREL_HAVE_HEIF
    for (const int orientation : {3, 5, 6, 8})
        cases.push_back(
            {"heic", test::HeifEncoded(test::StoredForOrientation(upright, orientation), false, orientation)});
    cases.push_back({"avif", test::HeifEncoded(test::StoredForOrientation(upright, 7), true, 7)});
#endif
#ifdef VANTREL_HAVE_JXL
    for (const int orientation : {2, 6, 7})
        cases.push_back({"jxl", test::JxlEncoded(test::StoredForOrientation(upright, orientation), true, orientation)});
#endif
    for (const Case& c : cases) {
        CPictureImage picture;
        ASSERT_TRUE(picture.LoadFromFile(Write(QString::fromLatin1(c.what), c.bytes))) << c.what;
        // Orientations 5 to 8 are stored as 48 x 64, so a turn applied to the pixels but not to
        // the size fails here.
        EXPECT_EQ(picture.GetSize(), Natural) << c.what;
        test::ExpectUprightQuadrants(test::DrawnFilling(picture, Natural), 24, c.what);
    }
}

TEST_F(ModernFormatsTest, CutOrDamagedFilesShowNothingAndDoNotCrash) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(sample.name);
        QByteArray flipped = sample.bytes;
        // Inverts each seventh byte from the middle on; the first half, with the format's
        // signature, stays whole.
        for (qsizetype at = flipped.size() / 2; at < flipped.size(); at += 7) flipped[at] = char(~flipped[at]);
        for (const QByteArray& broken : {sample.bytes.left(sample.bytes.size() / 2), sample.bytes.left(20), flipped}) {
            CPictureImage picture;
            // Either outcome is accepted, since a decoder may give what it could read, but a
            // refused load must leave no size.
            if (!picture.LoadFromFile(Write(QStringLiteral("broken"), broken))) {
                EXPECT_EQ(picture.GetSize(), QSize(0, 0));
                continue;
            }
            test::DrawnFilling(picture, Natural);  // whatever it shows, it must not crash or overrun
            test::DrawnFilling(picture, Natural / 2);
        }
    }
}

// Pictures too large for the memory there is say so, at their load; a cut one says it is cut.
TEST_F(ModernFormatsTest, TooLargeAndCutFilesSayWhy) {
    const QImage large(800, 600, QImage::Format_RGB32);
    struct Case {
        const char* name;
        QByteArray bytes;
        PictureFailure expected;
    };
    std::vector<Case> cases;
#ifdef VANTREL_HAVE_HEIF
    cases.push_back({"heic", test::HeifEncoded(large, false), PictureFailure::TooLarge});
    cases.push_back(
        {"heic cut", test::HeifEncoded(test::QuadrantPicture(Natural), false).left(100), PictureFailure::Damaged});
#endif
#ifdef VANTREL_HAVE_JXL
    cases.push_back({"jxl", test::JxlEncoded(large, true), PictureFailure::TooLarge});
#endif
    FixedMemoryStatus little;
    // At four bytes a pixel 64 x 48 takes 12,288 bytes and 800 x 600 takes 1,920,000, against the
    // 1,048,576 set here.
    little.snapshot.availPhys = 1 << 20;  // a 64 x 48 decode fits, 800 x 600 does not
    SetDecodeMemoryStatus(&little);
    for (const Case& c : cases) {
        CPictureImage picture;
        // EXPECT rather than ASSERT, because a failing ASSERT would return at once and skip the
        // reset after the loop.
        EXPECT_FALSE(picture.LoadFromFile(Write(QString::fromLatin1(c.name), c.bytes))) << c.name;
        EXPECT_EQ(picture.Failure(), c.expected) << c.name;
    }
    SetDecodeMemoryStatus(nullptr);
}

#if defined(VANTREL_HAVE_HEIF) || defined(VANTREL_HAVE_JXL)
// The newer formats' decoders are modules loaded at their first picture. A module missing or
// broken at run time makes its pictures fail as a format without a reader does, and the type is
// off; once it is there again its pictures are read.
TEST_F(ModernFormatsTest, WithoutTheirModuleNewerFormatsAreUnsupported) {
    std::vector<Sample> samples = Samples();
    std::erase_if(samples, [](const Sample& sample) {
        return sample.format != PictureFormat::Heif && sample.format != PictureFormat::Avif &&
               sample.format != PictureFormat::Jxl;
    });
    ASSERT_FALSE(samples.empty());
    QTemporaryDir empty, broken;
    ASSERT_TRUE(empty.isValid() && broken.isValid());
    for (const DecoderModule module : {DecoderModule::Heif, DecoderModule::JpegXl}) {
        // Named by DecoderModuleFileName, so that the failure comes from the contents and not from
        // a missing file. It closes at the end of each pass, before the loads below.
        QFile file(broken.filePath(DecoderModuleFileName(module)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The literal is split because E is a hexadecimal digit and would otherwise be read as
        // part of the escape.
        file.write(
            "\x7f"
            "ELF, no module");
    }
    const QStringList built = SetDecoderModuleFolders({empty.path()});
    for (const QString& folder : {empty.path(), broken.path()}) {
        // The checks below hold only if this also forgets a module that an earlier test has
        // loaded.
        SetDecoderModuleFolders({folder});
        for (const Sample& sample : samples) {
            SCOPED_TRACE(sample.name);
            EXPECT_EQ(PictureDecoder::ForFormat(sample.format), nullptr);
            EXPECT_FALSE(PictureTypeOfExtension(QString::fromLatin1(sample.name))->Available());
            CPictureImage picture;
            EXPECT_FALSE(picture.LoadFromFile(Write(QStringLiteral("picture.bin"), sample.bytes)));
            EXPECT_EQ(picture.Failure(), PictureFailure::Unsupported);
        }
    }
    SetDecoderModuleFolders(built);
    // Loading again shows that the failed attempts were not remembered.
    for (const Sample& sample : samples) {
        CPictureImage picture;
        EXPECT_TRUE(picture.LoadFromFile(Write(QStringLiteral("picture.bin"), sample.bytes))) << sample.name;
    }
}
#endif

}  // namespace
}  // namespace vantrel
