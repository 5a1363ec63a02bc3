// The reader's way through a file: find it, read it, check it, import it (once per keyframe
// for the vertex-animated formats).
#include "platform/modelfile/model_file.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/modelfile/import.h"
#include "platform/sys/paths.h"

namespace vexlor::platform::modelfile {

namespace {

using detail::Bytes;

// Only regular files count; folders and missing paths give false.
bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The size is checked against kMaxFileBytes before anything is allocated. A short read shrinks out
// to the bytes actually read and still returns true.
bool readBytes(const std::string& path, Bytes& out, std::string& error) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "model file not found: " + path;
    return false;
  }
  if (size_t(st.st_size) > kMaxFileBytes) {
    error = "model file is too large: " + path;
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "model file cannot be opened: " + path;
    return false;
  }
  out.resize(size_t(st.st_size));
  const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  out.resize(got);
  return true;
}

// prepareFile checks the bytes and gathers facts, including keyframe names, before any import.
// Non-keyframed formats need just one import.
bool read(const detail::Source& source, Bytes file, Model& out, std::string& error) {
  Model model;
  detail::FileFacts facts;
  // No format has a model in no bytes, and the checks need some to look at.
  if (file.empty()) {
    error = std::string(formatInfo(source.format).name) + " file is empty";
    return false;
  }
  if (!detail::prepareFile(source.format, file, facts, error)) return false;
  detail::Parts parts;
  if (!formatInfo(source.format).keyframed) {
    if (!detail::importFile(source, file, 0, model, parts, error)) return false;
    out = std::move(model);
    return true;
  }
  std::vector<Model> poses(1);
  // Importing pose 0 is what lets ConfinedIo open the MD3 parts and record their keyframe names in
  // parts.
  if (!detail::importFile(source, file, 0, poses[0], parts, error)) return false;
  // A multi-part MD3 has as many keyframes as its longest part; each part's own names.
  std::vector<std::string> names = facts.keyframeNames;
  // Names come from the main file first, then from longer parts. For example, main names a, b, c
  // and a five-name part add that part's fourth and fifth names.
  for (const auto& part : parts.keyframeNames)
    for (size_t k = names.size(); k < part.size(); ++k) names.push_back(part[k]);
  // The main file's keyframe is clamped to its last one. With 3 own keyframes, k = 4 reads
  // keyframe 2, while the parts still get k. The part names were already collected, so these
  // imports discard theirs.
  for (uint32_t k = 1; k < names.size(); ++k) {
    const uint32_t own = std::min<uint32_t>(k, uint32_t(facts.keyframeNames.size()) - 1);
    const Bytes copy = detail::keyframeCopy(file.data(), file.size(), facts, own);
    detail::Parts ignored;
    poses.emplace_back();
    if (!detail::importFile(source, copy, k, poses.back(), ignored, error)) return false;
  }
  return detail::joinKeyframes(poses, std::move(names), out, error);
}

}  // namespace

bool readModelFile(const std::string& name, Model& out, std::string& error) {
  const std::optional<Format> format = formatOfName(name);
  if (!format) {
    error = "no model format reads the extension of " + name;
    return false;
  }
  std::string path = sys::translatePath(name);
  // The lower.md3 fallback is tried only when the named MD3 is not a file.
  if (*format == Format::Md3 && !isFile(path)) {
    // A player model by the name of its folder: "sarge.md3" for "sarge/lower.md3".
    const std::string lower = sys::translatePath(path.substr(0, path.find_last_of('.')) + "/lower.md3");
    if (isFile(lower)) path = lower;
  }
  Bytes bytes;
  if (!readBytes(path, bytes, error)) return false;
  detail::Source source;
  source.format = *format;
  source.path = path;
  const size_t slash = path.find_last_of('/');
  // A path without a slash means other files are looked up in the current folder ("").
  source.folder = slash == std::string::npos ? "" : path.substr(0, slash);
  source.otherFiles = true;
  return read(source, std::move(bytes), out, error);
}

// The path "model.<extension>" only lets ConfinedIo hand back the memory buffer. otherFiles stays
// false, so no other file is opened.
bool readModelMemory(const void* data, size_t size, Format format, Model& out, std::string& error) {
  if (size > kMaxFileBytes) {
    error = "model is too large";
    return false;
  }
  detail::Source source;
  source.format = format;
  source.path = std::string("model.") + formatInfo(format).extension;
  const auto* bytes = static_cast<const uint8_t*>(data);
  return read(source, Bytes(bytes, bytes + size), out, error);
}

}  // namespace vexlor::platform::modelfile
