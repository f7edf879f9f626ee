#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

class CPictureList;
struct CPictureItem;

// A saved slide show: one line per picture in list order, each the 11 values
// "%s@%d@%d@%d@%d@%d@%d@%d@%d@%s@%d@" (path, rotation, order, zoom, panValid, the pan rectangle's
// top, left, bottom, right, caption, placement). The file is 8-bit text; nothing is escaped.
class CSlideShowFile {
public:
    void SetPath(const QString& path) { this->path = path; }
    const QString& Path() const { return path; }

    // Writes one record per picture. False when the path is empty or the file cannot be written;
    // the previous file then stays as it was and `reason`, when given, says why.
    bool Write(const CPictureList& pictures, QString* reason = nullptr) const;

    // Replaces `lines` by the file's lines, each trimmed of white space, empty ones included; a
    // line longer than 1023 bytes comes as several pieces. False when the path is empty (`lines`
    // untouched) or the file cannot be opened (`lines` emptied): a file that is not a regular file
    // (FIFO, device) or larger than 256 MiB is not opened. Bytes that are not UTF-8 survive in
    // the lines (see DecodeBytes).
    bool Read(QStringList& lines) const;

private:
    QString path;
};

// Brings the numbers a slide show line gave a picture into the ranges the program works in, so
// that a damaged or hostile file cannot make its arithmetic overflow: rotation 0..3 (four turns
// are none, a negative count none), order -1 (not placed) and up, zoom 0 (fitted) and up, panValid
// 0 or 1, the pan rectangle's edges and the zoom far beyond any screen yet far from the int limits.
// The caption placement needs none: codes outside 0..8 draw no caption.
void ClampStoredAdjustments(CPictureItem& item);

}  // namespace vantrel
