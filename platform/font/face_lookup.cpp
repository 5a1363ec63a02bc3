/*
 * Turns a FontRequest into a face file and index through fontconfig. bestMatch builds a pattern
 * from the family, weight, slant, an outline requirement, optional monospace spacing and the
 * character set's language, then accepts only an outline match that names a file. matchFaceLocked
 * tries the asked name first, then the fixed fallback family, then generic "monospace", and marks
 * the last two as fallbacks. listFamiliesLocked gathers every family name of the outline faces,
 * sorted and deduplicated ignoring case. Both public functions expect the caller to hold the
 * library lock.
 */
#include "platform/font/face_lookup.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/font/charset.h"
#include "platform/font/font.h"

namespace vexlor::platform::font::detail {
namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans Mono";

// Lets bestMatch return early on any failed check without leaking the query or the match pattern.
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* fc(const char* s) { return reinterpret_cast<const FcChar8*>(s); }

// Every family name on the pattern is checked, not just the first, so a face whose legacy second
// name matches still counts.
bool hasFamily(const FcPattern* pattern, const std::string& name) {
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(family), name.c_str()) == 0) return true;
  }
  return false;
}

// Generic names stand for whatever the system prefers for them.
bool isGenericName(const std::string& name) {
  for (const char* generic : {"sans-serif", "sans", "serif", "monospace", "mono"}) {
    if (strcasecmp(name.c_str(), generic) == 0) return true;
  }
  return false;
}

Pattern bestMatch(const char* family, const FontRequest& request, bool monospace) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  if (family != nullptr && *family != '\0')
    FcPatternAddString(pattern.get(), FC_FAMILY, fc(family));
  // A weight of zero or less becomes normal and anything above 1000 is clamped, so 1200 is asked
  // as 1000, then mapped from the OpenType scale to fontconfig's.
  const int weight = request.weight > 0 ? std::min(request.weight, 1000) : kNormalWeight;
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  if (monospace) FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
  if (const char* language = charsetLanguage(request.charset)) {
    FcPatternAddString(pattern.get(), FC_LANG, fc(language));
  }
  // Config rules and then defaults fill in the pattern before matching, as FcFontMatch expects.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return nullptr;
  FcBool outline = FcFalse;
  FcChar8* file = nullptr;
  // Bitmap-only faces cannot be scaled, emboldened or slanted.
  if (FcPatternGetBool(match.get(), FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return nullptr;
  }
  return match;
}

// The file and family strings are copied while the match pattern still owns them; the index stays
// 0 when the match carries none.
FaceMatch describe(const FcPattern* match, bool fallback) {
  FaceMatch face;
  FcChar8* text = nullptr;
  FcPatternGetString(match, FC_FILE, 0, &text);
  face.file = reinterpret_cast<const char*>(text);
  FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
  if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) {
    face.family = reinterpret_cast<const char*>(text);
  }
  face.fallback = fallback;
  return face;
}

}  // namespace

std::optional<FaceMatch> matchFaceLocked(const FontRequest& request) {
  if (!request.face.empty()) {
    Pattern match = bestMatch(request.face.c_str(), request, false);
    // fontconfig always finds something; only the asked family (or a generic name) counts,
    // so an unknown name gets the fixed-pitch fallback, not the system's default face.
    if (match && (hasFamily(match.get(), request.face) || isGenericName(request.face))) {
      return describe(match.get(), false);
    }
  }
  // If fontconfig substitutes another family for the fixed fallback name, generic "monospace" is
  // asked for instead.
  Pattern match = bestMatch(kFallbackFamily, request, true);
  if (!match || !hasFamily(match.get(), kFallbackFamily))
    match = bestMatch("monospace", request, true);
  if (!match) return std::nullopt;
  return describe(match.get(), true);
}

std::vector<std::string> listFamiliesLocked() {
  std::vector<std::string> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, nullptr);
  if (pattern != nullptr && objects != nullptr) {
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // A face can carry several family names (a typographic and a legacy one); each is a
        // name a program may ask for.
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
             ++n) {
          names.emplace_back(reinterpret_cast<const char*>(family));
        }
      }
      FcFontSetDestroy(set);
    }
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  // Ties are broken by byte order so names differing only in case still sort strictly. unique then
  // keeps the first of each run, so "DejaVu Sans" survives over "dejavu sans" because 'D' sorts
  // before 'd'.
  auto lessNoCase = [](const std::string& a, const std::string& b) {
    const int order = strcasecmp(a.c_str(), b.c_str());
    return order != 0 ? order < 0 : a < b;
  };
  auto sameNoCase = [](const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
  };
  std::sort(names.begin(), names.end(), lessNoCase);
  names.erase(std::unique(names.begin(), names.end(), sameNoCase), names.end());
  return names;
}

}  // namespace vexlor::platform::font::detail
