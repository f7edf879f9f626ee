#include "display/decoders/decoder_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <utility>

#ifndef VANTREL_MODULE_DIR
#define VANTREL_MODULE_DIR "../lib/vantrel"
#endif

namespace vantrel {

namespace {

constexpr std::size_t kModules = 2;

struct Found {
    bool tried = false;
    DecoderModuleEntry entry = nullptr;
};

std::mutex mutex;
std::array<Found, kModules> found;
QStringList chosenFolders;  // empty: the program's own

const char* NameOf(DecoderModule module) { return module == DecoderModule::Heif ? "heif" : "jxl"; }

// Opens the first module file of that name in the folders; nullptr (and a line on stderr) when
// there is none or it does not load. Modules are never closed: their decoders serve to the end.
DecoderModuleEntry Load(DecoderModule module, const QStringList& folders) {
    const QString name = DecoderModuleFileName(module);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path)) continue;
        // Every symbol bound now: a module that does not fit this program fails here, not later.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "Vantrel: %s\n", dlerror());
            return nullptr;
        }
        auto* entry = reinterpret_cast<DecoderModuleEntry>(dlsym(handle, "vantrel_module_decoder"));
        if (!entry) std::fprintf(stderr, "Vantrel: %s has no decoder\n", qPrintable(path));
        return entry;
    }
    std::fprintf(stderr, "Vantrel: %s not found in %s\n", qPrintable(name), qPrintable(folders.join(u", ")));
    return nullptr;
}

}  // namespace

QString DecoderModuleFileName(DecoderModule module) {
    return QStringLiteral("vantrel-%1.so").arg(QLatin1String(NameOf(module)));
}

QStringList DecoderModuleFolders() {
    // The executable's real place, links resolved; it is there before any application object.
    const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return {program, QDir::cleanPath(program + QStringLiteral("/" VANTREL_MODULE_DIR))};
}

QStringList SetDecoderModuleFolders(const QStringList& folders) {
    const std::lock_guard lock(mutex);
    found = {};
    return std::exchange(chosenFolders, folders);
}

const PictureDecoder* ModuleDecoder(DecoderModule module, PictureFormat format) {
    DecoderModuleEntry entry = nullptr;
    {
        const std::lock_guard lock(mutex);
        Found& slot = found[static_cast<std::size_t>(module)];
        if (!slot.tried) {
            slot.tried = true;
            slot.entry = Load(module, chosenFolders.isEmpty() ? DecoderModuleFolders() : chosenFolders);
        }
        entry = slot.entry;
    }
    return entry ? entry(format) : nullptr;
}

}  // namespace vantrel
