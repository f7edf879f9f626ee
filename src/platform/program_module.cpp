/*
 * Finds module files next to the running program and fetches one function from them: the first
 * function builds the folder list, and the second searches such a list in order.
 */
#include "platform/program_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>

#ifndef VANTREL_MODULE_DIR
// Must be a string literal, since it is pasted onto "/" below.
#define VANTREL_MODULE_DIR "../lib/vantrel"
#endif

namespace vantrel {

QStringList ProgramModuleFolders() {
    // The executable's real place, links resolved; it is there before any application object.
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    // A program in /usr/bin gives /usr/bin and, with the default above, /usr/lib/vantrel.
    return {program, QDir::cleanPath(program + QStringLiteral("/" VANTREL_MODULE_DIR))};
}

void* OpenProgramModule(const QString& name, const QStringList& folders, const char* entry) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path)) continue;
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but fails to load ends the search; later folders are not tried.
        if (!handle) {
            std::fprintf(stderr, "Vantrel: %s\n", dlerror());
            return nullptr;
        }
        void* function = dlsym(handle, entry);
        if (!function) std::fprintf(stderr, "Vantrel: %s has no %s\n", qPrintable(path), entry);
        return function;
    }
    std::fprintf(stderr, "Vantrel: %s not found in %s\n", qPrintable(name), qPrintable(folders.join(u", ")));
    return nullptr;
}

}  // namespace vantrel
