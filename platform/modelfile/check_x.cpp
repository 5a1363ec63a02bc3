// X files, text or binary, read by our own tokenizer into a tree of data objects, checked,
// and written out again as plain X text for Assimp.
//
// Why rewrite rather than only check: Assimp sizes its arrays by the counts an X file
// states before it reads a single element, and its binary reader takes numbers from
// whatever words come next, so a check that reads the file differently from Assimp could
// pass a count that Assimp then trusts. Handing Assimp text we wrote ourselves leaves it
// nothing to interpret: every count it reads is one we have held against the elements
// that follow it, every index lies inside its array, and the nesting is bounded.
//
// Only the data objects Assimp uses are written: frames and their matrices, meshes with
// normals, texture coordinates, vertex colours, material lists, skin headers and weights,
// materials with texture and normal-map names, animation sets with their keys, and the
// animation's ticks per second. Templates and any other object are left out (Assimp skips
// them too). A name that holds a character X text cannot carry (binary files can hold
// any) has it replaced by '_', the same way wherever the name is used.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/modelfile/checks.h"

namespace vexlor::platform::modelfile::detail {

namespace {

constexpr int kMaxDepth = 64;

struct Token {
  enum Kind : uint8_t { End, Name, String, Number, Open, Close, Guid } kind = End;
  std::string text;  // Name, String
  double number = 0;
};

// One data object: its type and name, the numbers and strings of its own body in order,
// the names it refers to ({ Name }), and the objects nested in it.
struct XObject {
  std::string type, name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<std::string> references;
  std::vector<std::unique_ptr<XObject>> children;
  // References and children in the order the file gives them: true for a reference, with
  // the index into `references` or `children`.
  std::vector<std::pair<bool, size_t>> order;
};

class Tokenizer {
 public:
  Tokenizer(const uint8_t* data, size_t size, bool binary, bool doubles)
      : p_(data), end_(data + size), binary_(binary), doubles_(doubles) {}

  // False with `error` set on malformed input; a token of kind End at the end.
  bool next(Token& token, std::string& error) {
    for (;;) {
      token = Token{};
      if (listLeft_ > 0) {
        token.kind = Token::Number;
        token.number = listNumber();
        return true;
      }
      if (!binary_) return nextText(token, error);
      if (!nextBinary(token, error)) return false;
      if (listLeft_ == 0) return true;  // else hand out the list's first number
    }
  }

 private:
  bool nextText(Token& token, std::string& error) {
    for (;;) {
      while (p_ < end_ && (*p_ <= ' ' || *p_ == ',' || *p_ == ';')) ++p_;
      if (p_ == end_) return true;
      if (*p_ == '#' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') ++p_;
        continue;
      }
      break;
    }
    const uint8_t c = *p_;
    if (c == '{' || c == '}') {
      token.kind = c == '{' ? Token::Open : Token::Close;
      ++p_;
      return true;
    }
    if (c == '<') {
      while (p_ < end_ && *p_ != '>') ++p_;
      if (p_ == end_) return failWith(error, "has a GUID without its closing '>'");
      ++p_;
      token.kind = Token::Guid;
      return true;
    }
    if (c == '"') {
      const uint8_t* start = ++p_;
      while (p_ < end_ && *p_ != '"') ++p_;
      if (p_ == end_) return failWith(error, "has a string without its closing quote");
      token.kind = Token::String;
      token.text.assign(start, p_);
      ++p_;
      return true;
    }
    if (c == '(' || c == ')' || c == '[' || c == ']') {  // template syntax only
      ++p_;
      token.kind = Token::Guid;
      return true;
    }
    const uint8_t* start = p_;
    while (p_ < end_ && *p_ > ' ' && !std::strchr("{};,\"<>()[]", *p_)) ++p_;
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(p_);
    if (std::isdigit(c) || c == '-' || c == '+' || c == '.') {
      token.kind = Token::Number;
      return parseNumber(first, last, token.number, error);
    }
    token.kind = Token::Name;
    token.text.assign(first, last);
    return true;
  }

  static bool parseNumber(const char* first, const char* last, double& value, std::string& error) {
    const char* from = first;
    if (from < last && *from == '+') ++from;
    const auto result = std::from_chars(from, last, value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)
      return failWith(error, "has a malformed number");
    // Some exporters write an undefined float as "-1.#IND00" or "1.#QNAN0": read as 0.
    if (result.ptr != last) {
      if (*result.ptr != '#') return failWith(error, "has a malformed number");
      value = 0;
    }
    if (!std::isfinite(value)) value = 0;
    return true;
  }

  bool need(size_t bytes) const { return size_t(end_ - p_) >= bytes; }

  bool nextBinary(Token& token, std::string& error) {
    if (p_ == end_) return true;
    if (!need(2)) return failWith(error, "is truncated inside a token");
    const uint16_t id = le16(p_);
    p_ += 2;
    switch (id) {
      case 1:    // name
      case 2: {  // string, followed by the token that ends it
        if (!need(4)) return failWith(error, "is truncated inside a token");
        const uint32_t length = le32(p_);
        p_ += 4;
        if (!need(length)) return failWith(error, "is truncated inside a name or string");
        token.kind = id == 1 ? Token::Name : Token::String;
        token.text.assign(p_, p_ + length);
        p_ += length;
        if (id == 2) {
          if (!need(2)) return failWith(error, "is truncated after a string");
          p_ += 2;
        }
        return true;
      }
      case 3:  // one integer
        if (!need(4)) return failWith(error, "is truncated inside a token");
        token.kind = Token::Number;
        token.number = le32(p_);
        p_ += 4;
        return true;
      case 5:  // GUID
        if (!need(16)) return failWith(error, "is truncated inside a GUID");
        p_ += 16;
        token.kind = Token::Guid;
        return true;
      case 6:    // integer list
      case 7: {  // float list
        if (!need(4)) return failWith(error, "is truncated inside a token");
        const uint32_t count = le32(p_);
        p_ += 4;
        listWidth_ = id == 6 ? 0 : doubles_ ? 8 : 4;
        if (size_t(end_ - p_) / (listWidth_ ? listWidth_ : 4) < count)
          return failWith(error, "has a number list that runs past its end");
        listLeft_ = count;  // handed out one by one by next()
        token.kind = Token::Guid;  // what an empty list amounts to: nothing
        return true;
      }
      case 0x0A:
        token.kind = Token::Open;
        return true;
      case 0x0B:
        token.kind = Token::Close;
        return true;
      case 0x1F:
        token.kind = Token::Name;
        token.text = "template";
        return true;
      default:
        // Other punctuation (0x0C to 0x14) and the type keywords of template bodies
        // (0x28 to 0x34) carry no data.
        if ((id >= 0x0C && id <= 0x14) || (id >= 0x28 && id <= 0x34)) {
          token.kind = Token::Guid;
          return true;
        }
        return failWith(error, "has an unknown binary token");
    }
  }

  static bool failWith(std::string& error, const char* what) {
    error = std::string("X file ") + what;
    return false;
  }

  double listNumber() {
    double v;
    if (listWidth_ == 0) {
      v = le32(p_);
    } else if (listWidth_ == 4) {
      float f;
      std::memcpy(&f, p_, 4);
      v = f;
    } else {
      std::memcpy(&v, p_, 8);
    }
    p_ += listWidth_ ? listWidth_ : 4;
    --listLeft_;
    return std::isfinite(v) ? v : 0;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool binary_, doubles_;
  // The rest of a binary number list: how many are left and their width (0 for integers).
  uint32_t listLeft_ = 0;
  size_t listWidth_ = 0;
};

class Parser {
 public:
  explicit Parser(Tokenizer& tokens) : tokens_(tokens) {}

  bool file(std::vector<std::unique_ptr<XObject>>& out, std::string& error) {
    for (;;) {
      Token t;
      if (!tokens_.next(t, error)) return false;
      if (t.kind == Token::End) return true;
      if (t.kind == Token::Name) {
        if (t.text == "template") {
          if (!skipTemplate(error)) return false;
          continue;
        }
        auto object = std::make_unique<XObject>();
        object->type = t.text;
        if (!body(*object, 1, error)) return false;
        out.push_back(std::move(object));
      } else if (t.kind != Token::Close && t.kind != Token::Guid) {
        error = "X file has data outside any object";
        return false;
      }
    }
  }

 private:
  bool skipTemplate(std::string& error) {
    int depth = 0;
    for (;;) {
      Token t;
      if (!tokens_.next(t, error)) return false;
      if (t.kind == Token::End) {
        error = "X file ends inside a template";
        return false;
      }
      if (t.kind == Token::Open) ++depth;
      if (t.kind == Token::Close && --depth <= 0) return true;
    }
  }

  // After the type name: an optional name and GUID, then the body in braces.
  bool body(XObject& object, int depth, std::string& error) {
    if (depth > kMaxDepth) {
      error = "X file nests its objects too deeply";
      return false;
    }
    Token t;
    if (!tokens_.next(t, error)) return false;
    if (t.kind == Token::Name) {
      object.name = t.text;
      if (!tokens_.next(t, error)) return false;
    }
    if (t.kind == Token::Guid && !tokens_.next(t, error)) return false;
    if (t.kind != Token::Open) {
      error = "X file has a " + object.type + " without its opening brace";
      return false;
    }
    for (;;) {
      if (!tokens_.next(t, error)) return false;
      switch (t.kind) {
        case Token::End:
          error = "X file ends inside a " + object.type;
          return false;
        case Token::Close:
          return true;
        case Token::Number:
          object.numbers.push_back(t.number);
          break;
        case Token::String:
          object.strings.push_back(std::move(t.text));
          break;
        case Token::Guid:
          break;
        case Token::Open: {  // a reference: { Name [GUID] }
          std::string name;
          for (;;) {
            if (!tokens_.next(t, error)) return false;
            if (t.kind == Token::Close) break;
            if (t.kind == Token::Name && name.empty()) name = t.text;
            else if (t.kind != Token::Guid) {
              error = "X file has a malformed reference";
              return false;
            }
          }
          if (!name.empty()) {
            object.order.emplace_back(true, object.references.size());
            object.references.push_back(std::move(name));
          }
          break;
        }
        case Token::Name: {
          auto child = std::make_unique<XObject>();
          child->type = std::move(t.text);
          if (!body(*child, depth + 1, error)) return false;
          object.order.emplace_back(false, object.children.size());
          object.children.push_back(std::move(child));
          break;
        }
      }
    }
  }

  Tokenizer& tokens_;
};

// Reads an object's numbers in order, each checked before it is used.
class Numbers {
 public:
  Numbers(const XObject& object, std::string& error) : object_(object), error_(error) {}

  size_t left() const { return object_.numbers.size() - at_; }

  bool real(float& out) {
    out = 0;
    if (!have(1)) return false;
    out = float(object_.numbers[at_++]);
    return true;
  }
  // A count of elements that take at least `perElement` numbers each.
  bool count(uint32_t& out, size_t perElement) {
    if (!integer(out)) return false;
    if (perElement && out > left() / perElement) return fail("claims more elements than it holds");
    return true;
  }
  // An index below `bound`.
  bool index(uint32_t& out, uint32_t bound) {
    if (!integer(out)) return false;
    if (out >= bound) return fail("has an index out of range");
    return true;
  }
  bool integer(uint32_t& out) {
    out = 0;
    if (!have(1)) return false;
    const double v = object_.numbers[at_++];
    if (!(v >= 0 && v <= 4294967295.0) || v != std::floor(v)) return fail("has a count or index that is not a whole number");
    out = uint32_t(v);
    return true;
  }
  bool fail(const char* what) {
    error_ = "X file: a " + object_.type + " " + what;
    return false;
  }

 private:
  bool have(size_t n) { return left() >= n || fail("ends before its data"); }

  const XObject& object_;
  size_t at_ = 0;
  std::string& error_;
};

std::string xName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && !std::isalnum(u) && c != '_' && c != '-' && c != '.') c = '_';
  }
  if (!out.empty() && (std::isdigit(static_cast<unsigned char>(out[0])) || out[0] == '-' || out[0] == '.'))
    out.insert(0, "_");
  return out;
}

std::string xString(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '"' || c == '\n' || c == '\r' || c == '\0') c = '_';
  return out;
}

class Writer {
 public:
  explicit Writer(std::string& error) : error_(error) {}

  bool topLevel(const XObject& o) {
    if (o.type == "Frame") return frame(o);
    if (o.type == "Mesh") return mesh(o);
    if (o.type == "Material") return material(o);
    if (o.type == "AnimationSet") return animationSet(o);
    if (o.type == "AnimTicksPerSecond") {
      Numbers n(o, error_);
      uint32_t ticks;
      if (!n.integer(ticks)) return false;
      out_ += "AnimTicksPerSecond {\n" + std::to_string(ticks) + ";\n}\n";
    }
    return true;
  }

  std::string& text() { return out_; }

 private:
  void real(float v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, r.ptr);
  }
  void integer(uint32_t v) { out_ += std::to_string(v); }
  void open(const char* type, const std::string& name) {
    out_ += type;
    if (!name.empty()) out_ += " " + xName(name);
    out_ += " {\n";
  }

  // A comma between two whole numbers would read as a decimal comma ("1,0" is one and
  // zero tenths to Assimp), so list commas are followed by a space.
  bool reals(Numbers& n, int count, char separator) {
    for (int i = 0; i < count; ++i) {
      float v;
      if (!n.real(v)) return false;
      real(v);
      if (i + 1 == count) out_ += ';';
      else out_ += separator == ',' ? ", " : ";";
    }
    return true;
  }

  bool frame(const XObject& o) {
    open("Frame", o.name);
    for (const auto& child : o.children) {
      if (child->type == "Frame") {
        if (!frame(*child)) return false;
      } else if (child->type == "FrameTransformMatrix") {
        Numbers n(*child, error_);
        out_ += "FrameTransformMatrix {\n";
        if (!reals(n, 16, ',')) return false;
        out_ += ";\n}\n";
      } else if (child->type == "Mesh") {
        if (!mesh(*child)) return false;
      }
    }
    out_ += "}\n";
    return true;
  }

  // A face list: count, then per face its corner count and corners, each below `bound`.
  // `sizes` receives each face's corner count, or is checked against it when not empty.
  bool faces(Numbers& n, uint32_t bound, std::vector<uint32_t>& sizes) {
    uint32_t count;
    if (!n.count(count, 4)) return false;
    if (!sizes.empty() && count != sizes.size()) return n.fail("has a face count that differs from the mesh's");
    const bool record = sizes.empty();
    integer(count);
    out_ += ";\n";
    for (uint32_t f = 0; f < count; ++f) {
      uint32_t corners;
      if (!n.count(corners, 1)) return false;
      if (corners < 3) return n.fail("has a face with fewer than three corners");
      if (record) sizes.push_back(corners);
      else if (sizes[f] != corners) return n.fail("has a face whose corner count differs from the mesh's");
      integer(corners);
      out_ += ';';
      for (uint32_t c = 0; c < corners; ++c) {
        uint32_t index;
        if (!n.index(index, bound)) return false;
        integer(index);
        out_ += c + 1 < corners ? ',' : ';';
      }
      out_ += f + 1 < count ? ",\n" : ";\n";
    }
    if (count == 0) out_ += ";\n";
    return true;
  }

  // A vector list: count (checked against `expected` when given), then the vectors.
  bool vectors(Numbers& n, int size, uint32_t& count, const uint32_t* expected) {
    if (!n.count(count, size_t(size))) return false;
    if (expected && count != *expected) return n.fail("has a different count from the mesh's vertices");
    integer(count);
    out_ += ";\n";
    for (uint32_t i = 0; i < count; ++i) {
      if (!reals(n, size, ';')) return false;
      out_ += i + 1 < count ? ",\n" : ";\n";
    }
    return true;
  }

  bool mesh(const XObject& o) {
    const size_t start = out_.size();
    open("Mesh", o.name);
    Numbers n(o, error_);
    uint32_t vertices;
    std::vector<uint32_t> faceSizes;
    if (!vectors(n, 3, vertices, nullptr) || !faces(n, vertices, faceSizes)) return false;
    if (vertices == 0 || faceSizes.empty()) {  // nothing to draw: left out
      out_.resize(start);
      return true;
    }
    for (const auto& child : o.children) {
      const XObject& c = *child;
      Numbers cn(c, error_);
      if (c.type == "MeshNormals") {
        out_ += "MeshNormals {\n";
        uint32_t normals;
        if (!vectors(cn, 3, normals, nullptr) || !faces(cn, normals, faceSizes)) return false;
        out_ += "}\n";
      } else if (c.type == "MeshTextureCoords") {
        out_ += "MeshTextureCoords {\n";
        uint32_t count;
        if (!vectors(cn, 2, count, &vertices)) return false;
        out_ += "}\n";
      } else if (c.type == "MeshVertexColors") {
        out_ += "MeshVertexColors {\n";
        uint32_t count;
        if (!cn.count(count, 5)) return false;
        integer(count);
        out_ += ";\n";
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t index;
          if (!cn.index(index, vertices)) return false;
          integer(index);
          out_ += ';';
          if (!reals(cn, 4, ';')) return false;
          out_ += i + 1 < count ? ";,\n" : ";;\n";
        }
        out_ += "}\n";
      } else if (c.type == "MeshMaterialList") {
        if (!materialList(c, cn, uint32_t(faceSizes.size()))) return false;
      } else if (c.type == "XSkinMeshHeader") {
        out_ += "XSkinMeshHeader {\n";
        for (int i = 0; i < 3; ++i) {
          uint32_t v;
          if (!cn.integer(v)) return false;
          integer(v);
          out_ += ";\n";
        }
        out_ += "}\n";
      } else if (c.type == "SkinWeights") {
        if (c.strings.empty()) return cn.fail("names no frame");
        out_ += "SkinWeights {\n\"" + xName(c.strings[0]) + "\";\n";
        uint32_t count;
        if (!cn.count(count, 2)) return false;
        integer(count);
        out_ += ";\n";
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t index;
          if (!cn.index(index, vertices)) return false;
          integer(index);
          out_ += i + 1 < count ? ',' : ';';
        }
        if (count) out_ += '\n';
        if (count && !reals(cn, int(count), ',')) return false;
        if (count) out_ += '\n';
        if (!reals(cn, 16, ',')) return false;
        out_ += ";\n}\n";
      }
    }
    out_ += "}\n";
    return true;
  }

  bool materialList(const XObject& c, Numbers& n, uint32_t faceCount) {
    // The list's materials are its nested materials and the ones it refers to by name, in
    // the file's order.
    uint32_t materials = 0;
    for (const auto& [reference, index] : c.order)
      materials += reference || c.children[index]->type == "Material";
    uint32_t stated, count;
    if (!n.integer(stated) || !n.count(count, 1)) return false;
    if (count > faceCount) return n.fail("has more face materials than the mesh has faces");
    out_ += "MeshMaterialList {\n";
    integer(materials);
    out_ += ";\n";
    integer(count);
    out_ += ";\n";
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t index;
      if (!n.index(index, materials)) return false;
      integer(index);
      out_ += i + 1 < count ? ',' : ';';
    }
    out_ += ";\n";
    for (const auto& [reference, index] : c.order) {
      if (reference) out_ += "{ " + xName(c.references[index]) + " }\n";
      else if (c.children[index]->type == "Material" && !material(*c.children[index])) return false;
    }
    out_ += "}\n";
    return true;
  }

  bool material(const XObject& o) {
    open("Material", o.name);
    Numbers n(o, error_);
    if (!reals(n, 4, ';')) return false;
    out_ += ";\n";
    if (!reals(n, 1, ';')) return false;
    out_ += '\n';
    for (int i = 0; i < 2; ++i) {
      if (!reals(n, 3, ';')) return false;
      out_ += ";\n";
    }
    for (const auto& child : o.children) {
      const std::string& type = child->type;
      const bool texture = type == "TextureFilename" || type == "TextureFileName";
      const bool normalMap = type == "NormalmapFilename" || type == "NormalmapFileName";
      if ((texture || normalMap) && !child->strings.empty())
        out_ += std::string(texture ? "TextureFilename" : "NormalmapFilename") + " {\n\"" +
                xString(child->strings[0]) + "\";\n}\n";
    }
    out_ += "}\n";
    return true;
  }

  bool animationSet(const XObject& o) {
    open("AnimationSet", o.name);
    for (const auto& child : o.children) {
      if (child->type != "Animation") continue;
      open("Animation", child->name);
      if (!child->references.empty()) out_ += "{ " + xName(child->references[0]) + " }\n";
      for (const auto& key : child->children)
        if (key->type == "AnimationKey" && !animationKey(*key)) return false;
      out_ += "}\n";
    }
    out_ += "}\n";
    return true;
  }

  bool animationKey(const XObject& o) {
    Numbers n(o, error_);
    uint32_t type, count;
    if (!n.integer(type) || !n.count(count, 2)) return false;
    static constexpr uint32_t kValues[] = {4, 3, 3, 16, 16};  // rotation, scale, position, matrix
    if (type > 4) return n.fail("has an unknown key type");
    out_ += "AnimationKey {\n";
    integer(type);
    out_ += ";\n";
    integer(count);
    out_ += ";\n";
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t time, values;
      if (!n.integer(time) || !n.integer(values)) return false;
      if (values != kValues[type]) return n.fail("has a key with the wrong number of values");
      integer(time);
      out_ += ';';
      integer(values);
      out_ += ';';
      if (!reals(n, int(values), ',')) return false;
      out_ += k + 1 < count ? ";,\n" : ";;\n";
    }
    if (count == 0) out_ += ";\n";
    out_ += "}\n";
    return true;
  }

  std::string out_ = "xof 0303txt 0032\n";
  std::string& error_;
};

}  // namespace

bool rewriteX(const uint8_t* data, size_t size, std::string& text, std::string& error) {
  if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
    error = "X file does not start with an X header";
    return false;
  }
  const std::string kind(reinterpret_cast<const char*>(data) + 8, 4);
  const std::string floats(reinterpret_cast<const char*>(data) + 12, 4);
  if (kind == "tzip" || kind == "bzip") {
    error = "X file is compressed, which is not read";
    return false;
  }
  if (kind != "txt " && kind != "bin ") {
    error = "X file has an unknown format \"" + kind + "\"";
    return false;
  }
  if (floats != "0032" && floats != "0064") {
    error = "X file has an unknown float size";
    return false;
  }
  Tokenizer tokens(data + 16, size - 16, kind == "bin ", floats == "0064");
  Parser parser(tokens);
  std::vector<std::unique_ptr<XObject>> objects;
  if (!parser.file(objects, error)) return false;
  Writer writer(error);
  for (const auto& object : objects)
    if (!writer.topLevel(*object)) return false;
  text = std::move(writer.text());
  return true;
}

}  // namespace vexlor::platform::modelfile::detail
