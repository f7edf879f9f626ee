#pragma once

#include "display/decoders/picture_format.h"

#include <QStringList>

namespace vantrel {

class PictureDecoder;

// The decoders whose libraries are large to load (libheif and libjxl pull in their codecs) live in
// modules of their own (platform/program_module.h), opened the first time such a picture comes: a
// start that meets none of them does not load those libraries at all.
enum class DecoderModule { Heif, JpegXl };

// What a module's one exported function, `vantrel_module_decoder`, is: the decoder for `format`,
// or nullptr when the module has none for it (or its library has no codec for it here). The
// module's classes derive from PictureDecoder and use the program's own code (the executable
// exports its symbols for them).
using DecoderModuleEntry = const PictureDecoder* (*)(PictureFormat format);

// The module's decoder for `format`, the module loaded at the first call for it; nullptr when the
// module is missing or does not load (said once on stderr), or has no decoder for the format.
const PictureDecoder* ModuleDecoder(DecoderModule module, PictureFormat format);

// The module's file name, e.g. "vantrel-heif.so".
QString DecoderModuleFileName(DecoderModule module);

// Other folders to look in than ProgramModuleFolders (tests; empty: the program's own); forgets
// the modules found so far and gives the folders chosen before.
QStringList SetDecoderModuleFolders(const QStringList& folders);

}  // namespace vantrel
