// Assimp, reading only what we hand it: the checked model file from memory, and the other
// files a model names only from the model's own folder and the folders below it.
#include "platform/modelfile/import.h"

#include <sys/stat.h>

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/sys/paths.h"

namespace vexlor::platform::modelfile::detail {

namespace {

class MemoryStream : public Assimp::IOStream {
 public:
  explicit MemoryStream(std::shared_ptr<const Bytes> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t size, size_t count) override {
    if (size == 0 || count == 0) return 0;
    const size_t left = bytes_->size() - at_;
    const size_t items = std::min(count, left / size);
    if (items == 0) return 0;  // an empty file has no bytes to copy from
    std::memcpy(buffer, bytes_->data() + at_, items * size);
    at_ += items * size;
    return items;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    size_t target;
    switch (origin) {
      case aiOrigin_SET: target = offset; break;
      case aiOrigin_CUR: target = at_ + offset; break;
      case aiOrigin_END: target = bytes_->size() - offset; break;
      default: return aiReturn_FAILURE;
    }
    if (offset > bytes_->size() || target > bytes_->size()) return aiReturn_FAILURE;
    at_ = target;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return at_; }
  size_t FileSize() const override { return bytes_->size(); }
  void Flush() override {}

 private:
  std::shared_ptr<const Bytes> bytes_;
  size_t at_ = 0;
};

bool readWhole(const std::string& path, Bytes& out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFileBytes)
    return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.resize(size_t(st.st_size));
  const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  out.resize(got);
  return true;
}

class ConfinedIo : public Assimp::IOSystem {
 public:
  ConfinedIo(const Source& source, std::shared_ptr<const Bytes> main, uint32_t keyframe, Parts& parts)
      : source_(source), main_(std::move(main)), keyframe_(keyframe), parts_(parts) {}

  bool Exists(const char* name) const override {
    if (name && source_.path == name) return true;
    const std::optional<std::string> path = inside(name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  char getOsSeparator() const override { return '/'; }

  Assimp::IOStream* Open(const char* name, const char* mode) override {
    if (!name || !mode || std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'))
      return nullptr;
    if (source_.path == name) return new MemoryStream(main_);
    const std::optional<std::string> path = inside(name);
    auto bytes = std::make_shared<Bytes>();
    if (!path || !readWhole(*path, *bytes)) return nullptr;
    // The parts of a multi-part MD3 are model files like the one named: checked the same
    // way and read at the same keyframe.
    const std::optional<Format> format = formatOfName(*path);
    if (format == Format::Md3 && source_.format == Format::Md3) {
      FileFacts facts;
      std::string ignored;
      if (!prepareFile(Format::Md3, *bytes, facts, ignored)) return nullptr;
      parts_.keyframeNames.push_back(facts.keyframeNames);
      const uint32_t k = std::min<uint32_t>(keyframe_, uint32_t(facts.keyframeNames.size()) - 1);
      *bytes = keyframeCopy(bytes->data(), bytes->size(), facts, k);
    }
    return new MemoryStream(std::move(bytes));
  }

  void Close(Assimp::IOStream* stream) override { delete stream; }

 private:
  // The local path of a file the model names, when it lies in the model's folder or
  // below it; none otherwise.
  std::optional<std::string> inside(const char* name) const {
    if (!name || !source_.otherFiles) return std::nullopt;
    std::string wanted = name;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const std::string& folder = source_.folder;
    if (!folder.empty() && wanted.compare(0, folder.size() + 1, folder + "/") == 0)
      wanted.erase(0, folder.size() + 1);
    else if (!wanted.empty() && wanted[0] == '/')
      return std::nullopt;
    std::string relative;
    size_t start = 0;
    while (start <= wanted.size()) {
      size_t end = wanted.find('/', start);
      if (end == std::string::npos) end = wanted.size();
      const std::string part = wanted.substr(start, end - start);
      if (part == "..") return std::nullopt;
      if (!part.empty() && part != ".") relative += (relative.empty() ? "" : "/") + part;
      start = end + 1;
    }
    if (relative.empty()) return std::nullopt;
    return sys::translatePath(folder.empty() ? relative : folder + "/" + relative);
  }

  const Source& source_;
  std::shared_ptr<const Bytes> main_;
  uint32_t keyframe_;
  Parts& parts_;
};

// Assimp's messages may quote the rest of the file: one line, of modest length.
std::string reason(const char* message) {
  std::string text = message && *message ? message : "Assimp could not read the file";
  for (char& c : text)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  constexpr size_t kLongest = 200;
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

}  // namespace

bool importFile(const Source& source, const Bytes& file, uint32_t keyframe, Model& out,
                Parts& parts, std::string& error) {
  try {
    Assimp::Importer importer;
    importer.SetIOHandler(new ConfinedIo(source, std::make_shared<const Bytes>(file), keyframe, parts));
    // Shader scripts live outside a model's folder in the games that use them; skins
    // beside the model are still read.
    importer.SetPropertyBool(AI_CONFIG_IMPORT_MD3_LOAD_SHADERS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Assimp turns every file into right-handed coordinates (flipping X files, which are
    // left-handed already); converting back to left-handed gives X files their own numbers
    // and every other format the engine's handedness.
    unsigned flags = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_SortByPType |
                     aiProcess_ValidateDataStructure;
    if (!formatInfo(source.format).keyframed) flags |= aiProcess_JoinIdenticalVertices;
    const aiScene* scene = importer.ReadFile(source.path, flags);
    if (!scene) {
      error = std::string(formatInfo(source.format).name) + " file: " + reason(importer.GetErrorString());
      return false;
    }
    if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) {
      error = std::string(formatInfo(source.format).name) + " file holds no model";
      return false;
    }
    return convertScene(*scene, source.format, out, error) && convertTextures(*scene, out, error);
  } catch (const std::exception& e) {
    error = std::string(formatInfo(source.format).name) + " file: " + reason(e.what());
    return false;
  }
}

}  // namespace vexlor::platform::modelfile::detail
