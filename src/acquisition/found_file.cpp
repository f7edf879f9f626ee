/*
 * Describes one path by its parts and by what the file system says of it, and lets the user choose
 * a folder. Search matches bring their facts along; a bare path is looked up through StatPath, and
 * missing facts mean not found.
 */
#include "acquisition/found_file.h"

#include "acquisition/load_texts.h"
#include "acquisition/start_folder_browser.h"
#include "platform/file_name_bytes.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vantrel {

std::optional<FileFacts> StatPath(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    struct stat info {};
    // Links are followed, so one whose target is gone counts as not existing.
    if (::stat(EncodeBytes(path).constData(), &info) != 0) return std::nullopt;
    FileFacts facts;
    facts.isDirectory = S_ISDIR(info.st_mode);
    facts.isRegular = S_ISREG(info.st_mode);
    facts.size = facts.isRegular ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.writeTime = info.st_mtime;
    return facts;
}

CFoundFile::CFoundFile(const QString& folder, const QString& name, const FileFacts& facts)
    : facts(facts), fullPath(folder + name), folder(folder) {
    SplitName(name);
}

CFoundFile::CFoundFile(const QString& path) : fullPath(path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // Without a slash lastIndexOf gives -1: the folder is empty and the whole path is the name.
    folder = path.left(slash + 1);
    SplitName(path.mid(slash + 1));
    if (!path.endsWith(u'/')) facts = StatPath(path);
}

void CFoundFile::SplitName(const QString& name) {
    // "a.tar.gz" splits into "a.tar" and ".gz", ".." into "." and ".". Title plus extension must
    // give the name back, as GetName joins them.
    const qsizetype dot = name.lastIndexOf(u'.');
    title = dot < 0 ? name : name.left(dot);
    extension = dot < 0 ? QString() : name.mid(dot);
}

bool CFoundFile::IsDots() const {
    const QString name = GetName();
    return name == QLatin1String(".") || name == QLatin1String("..");
}

QString CFoundFile::GetDateText() const { return facts ? DateText(facts->writeTime) : QString(); }

bool CFoundFile::PathExists(const QString& path) {
    if (path == QLatin1String("/")) return true;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    // With its slash left on, a plain file's path would fail the lookup; "/pics/a.jpg/" is tested
    // as "/pics/a.jpg".
    return StatPath(trimmed).has_value();
}

bool CFoundFile::Choose(Prompts& prompts, QWidget* owner) {
    if (!rootFolder.isEmpty() && !QFileInfo(rootFolder).isDir()) return false;
    CStartFolderBrowser browser(prompts, owner, 0);
    browser.SetRoot(rootFolder);
    browser.SetTitleText(browseTitle.isEmpty() ? QStringLiteral("Open") : browseTitle);
    browser.SetFlags(CFolderBrowser::BIF_RETURNONLYFSDIRS | CFolderBrowser::BIF_RETURNFSANCESTORS);
    browser.SetStartFolder(initialFolder);
    if (!browser.DoModal()) return false;
    imageIndex = 0;  // no shell image list here
    chosenPath = browser.GetPath();
    // The dialog can end with OK and still give no path, if the choice is not an existing folder;
    // a cancel leaves `chosenPath` as it was.
    return !chosenPath.isEmpty();
}

}  // namespace vantrel
