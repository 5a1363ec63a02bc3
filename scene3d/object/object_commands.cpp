// Loading and saving models, deleting objects, and the existence query.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/paths.h"
#include "scene3d/object/model_convert.h"
#include "scene3d/object/object_store.h"
#include "scene3d/object/vxo.h"
#include "vexlor/object.h"

namespace vexlor {

using namespace object;

namespace {

// Builds an object's records from another model format, or null when it cannot.
using ModelConverter = std::unique_ptr<Object> (*)(const std::string& path, std::string& reason);

// The model formats other than VXO, by the first letters of the extension, compared
// without case. One converter reads them all (model_convert.h); the slots stay so that a
// format can be given a converter of its own.
struct ModelFormat {
  const char* extension;
  ModelConverter converter;  // null: this build cannot read the format
};
constexpr ModelFormat kModelFormats[] = {
    {"x", convertModelFile},    {"md2", convertModelFile},  {"md3", convertModelFile},
    {"3ds", convertModelFile},  {"mdl", convertModelFile},  {"gltf", convertModelFile},
    {"glb", convertModelFile},  {"obj", convertModelFile},
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The text after the last '.', lower case.
std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

// Loads the model file into records. Sets *error to the code to raise when it fails and
// `reason` to a sentence saying why.
std::unique_ptr<Object> readModel(const std::string& name, int* error, std::string& reason) {
  const std::string ext = extensionOf(name);
  const std::string path = platform::sys::translatePath(name);
  *error = kLoadFailed;
  // MD3 models come in several files found by the converter: the one named is not
  // looked for first.
  if (ext != "md3" && !platform::sys::fileReadable(name)) {
    *error = kFileMissing;
    reason = "the file does not exist or cannot be read";
    return nullptr;
  }
  if (ext == "vxo") {
    std::string bytes;
    if (!platform::sys::readFile(name, bytes)) {
      reason = "the file cannot be read";
      return nullptr;
    }
    std::unique_ptr<Object> o =
        vxo::read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!o) reason = "the file is not a whole, well-formed VXO model";
    return o;
  }
  const ModelFormat* format = nullptr;
  for (const ModelFormat& f : kModelFormats)
    if (ext.rfind(f.extension, 0) == 0) format = &f;
  if (!format || !format->converter) {
    reason = "no model format has the extension \"" + ext + "\"";
    return nullptr;
  }
  std::unique_ptr<Object> o = format->converter(path, reason);
  if (!o && reason.empty()) reason = "the model cannot be converted";
  return o;
}

// A name buffer with room for the media folder's path in front of it.
std::vector<char> mediaName(const char* file) {
  const std::size_t length = file ? std::strlen(file) : 0;
  std::vector<char> name(std::max<std::size_t>(length + 1, 1024), 0);
  if (length) std::memcpy(name.data(), file, length);
  return name;
}

}  // namespace

void LoadObject(const char* file, int number, int textureMode, int textureFlag) {
  (void)textureMode;
  if (!objectMustNotExist(number)) return;
  std::vector<char> name = mediaName(file);
  CoreData* core = objectState().core;
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  int error = 0;
  std::string& reason = objectState().loadError;
  reason.clear();
  std::unique_ptr<Object> records = readModel(name.data(), &error, reason);
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  if (!records) return RaiseRuntimeError(error);
  Object* o = installLoadedObject(number, std::move(records));
  if (!o) reason = "the model has no root limb";
  if (o && !o->hasNoMeshes) loadTextures(*o, textureFolder(name.data()), textureFlag);
}

void SaveObject(const char* file, int number) {
  Object* o = objectMustExist(number);
  if (!o) return;
  // The last four characters, when there are four: a shorter name cannot end in ".vxo".
  const std::size_t length = file ? std::strlen(file) : 0;
  if (length < 4 || lower(std::string(file + length - 4)) != ".vxo")
    return RaiseRuntimeError(kSaveNameNotVxo);
  if (platform::sys::fileReadable(file)) return RaiseRuntimeError(kFileExists);
  std::vector<std::uint8_t> image;
  try {
    image = vxo::write(*o);
  } catch (const std::bad_alloc&) {
    return;  // no image, no file
  }
  if (!platform::sys::writeFileReplacing(file, std::string(image.begin(), image.end())))
    RaiseRuntimeError(kFileNotWritten);
}

void DeleteObject(int number) {
  if (!objectOrInstanceMustExist(number)) return;
  destroyObject(number);
}

char* ObjectLoadError(char* previous) {
  const std::string& reason = objectState().loadError;
  char* result = nullptr;
  AllocString(&result, unsigned(reason.size() + 1));
  if (result)
    std::memcpy(result, reason.c_str(), reason.size() + 1);
  else
    RaiseRuntimeError(101);
  if (previous && previous != result) AllocString(&previous, 0);
  return result;
}

int ObjectExist(int number) {
  if (!validNumber(number)) {
    RaiseRuntimeError(kObjectNumberIllegal);
    return 0;
  }
  const Object* o = findObject(number);
  return o && (o->root || o->isInstance()) ? 1 : 0;
}

}  // namespace vexlor
