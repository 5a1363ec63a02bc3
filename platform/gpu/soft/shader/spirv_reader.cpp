/*
 * Translates a SPIR-V module into the device's Program of 4-wide register instructions, and fills
 * a ShaderInterface with the constant block's members and the sampler stages. The module must have
 * a single function, which must be the entry point, with a single block. readSpirv builds a
 * SpirvReader, whose run walks the module's declarations, recording types, constants, names and
 * decorations by id. Only then does it declare the variables, and body translates the function.
 * Each id becomes a Value: a vector read through a Source, a matrix of constant registers, a
 * sampler stage or a pointer into the constant block. Values that need a temp hold it until their
 * last use, found by a first pass over the body.
 */
#include "platform/gpu/soft/shader/spirv_reader.h"

#include <cstring>
#include <map>
#include <new>
#include <optional>

#include "platform/gpu/soft/shader/shader_object.h"

namespace vexlor::platform::gpu::soft::shader {

// Linear search by name. With duplicate names the first entry wins, and nullptr means no constant
// of that name.
const ShaderInterface::Constant* ShaderInterface::constant(const std::string& name) const {
  for (const Constant& c : constants)
    if (c.name == name) return &c;
  return nullptr;
}

// Linear search like constant(); -1 means no sampler of that name.
int ShaderInterface::samplerStage(const std::string& name) const {
  for (const Sampler& s : samplers)
    if (s.name == name) return s.stage;
  return -1;
}

namespace {

// Instruction numbers.
enum : std::uint32_t {
  // Only these opcodes are known: run refuses any other before the function, and instruction()
  // refuses any other inside it.
  opUndef = 1, opSourceContinued = 2, opSource = 3, opSourceExtension = 4, opName = 5, opMemberName = 6,
  opString = 7, opLine = 8, opExtension = 10, opExtInstImport = 11, opExtInst = 12, opMemoryModel = 14,
  opEntryPoint = 15, opExecutionMode = 16, opCapability = 17, opTypeVoid = 19, opTypeBool = 20,
  opTypeInt = 21, opTypeFloat = 22, opTypeVector = 23, opTypeMatrix = 24, opTypeImage = 25,
  opTypeSampler = 26, opTypeSampledImage = 27, opTypeArray = 28, opTypeStruct = 30, opTypePointer = 32,
  opTypeFunction = 33, opConstantTrue = 41, opConstantFalse = 42, opConstant = 43,
  opConstantComposite = 44, opFunction = 54, opFunctionEnd = 56, opVariable = 59, opLoad = 61,
  opStore = 62, opAccessChain = 65, opInBoundsAccessChain = 66, opDecorate = 71, opMemberDecorate = 72,
  opVectorShuffle = 79, opCompositeConstruct = 80, opCompositeExtract = 81, opCopyObject = 83,
  opImageSampleImplicitLod = 87, opImageSampleExplicitLod = 88, opFNegate = 127, opFAdd = 129,
  opFSub = 131, opFMul = 133, opFDiv = 136, opVectorTimesScalar = 142, opVectorTimesMatrix = 144,
  opMatrixTimesVector = 145, opDot = 148, opSelect = 169, opFOrdLessThan = 184, opFUnordLessThan = 185,
  opFOrdGreaterThan = 186, opFUnordGreaterThan = 187, opFOrdLessThanEqual = 188,
  opFUnordLessThanEqual = 189, opFOrdGreaterThanEqual = 190, opFUnordGreaterThanEqual = 191,
  opDPdx = 207, opDPdy = 208, opLabel = 248, opReturn = 253, opNoLine = 317, opModuleProcessed = 330,
  opDecorateString = 5632, opMemberDecorateString = 5633,
};

// Decorations, storage classes, built-ins.
enum : std::uint32_t {
  // opDecorate records only BuiltIn, Location, Binding and ArrayStride from this list.
  // opMemberDecorate records only Offset, RowMajor, ColMajor and MatrixStride. UserSemantic comes
  // only through opDecorateString.
  decRowMajor = 4, decColMajor = 5, decArrayStride = 6, decMatrixStride = 7, decBuiltIn = 11,
  decLocation = 30, decBinding = 33, decOffset = 35, decUserSemantic = 5635,
};
// The storage classes declareVariable accepts; any other class is refused there.
enum : std::uint32_t { scUniformConstant = 0, scInput = 1, scUniform = 2, scOutput = 3 };
// slotForSemantic turns these built-ins into the semantic names POSITION, PSIZE, VPOS and DEPTH.
enum : std::uint32_t { biPosition = 0, biPointSize = 1, biFragCoord = 15, biFragDepth = 22 };

// The extended instructions of the standard set the compiler uses for intrinsics.
enum : std::uint32_t {
  // The GLSL.std.450 instruction numbers that extInst's arity table and switch accept.
  xFAbs = 4, xFSign = 6, xFloor = 8, xFract = 10, xSin = 13, xCos = 14, xPow = 26, xExp2 = 29, xLog2 = 30,
  xSqrt = 31, xInverseSqrt = 32, xFMin = 37, xFMax = 40, xFClamp = 43, xFMix = 46, xStep = 48, xFma = 50,
  xLength = 66, xCross = 68, xNormalize = 69, xNMin = 79, xNMax = 80, xNClamp = 81,
};

// One per id in types_, indexed by the type's id. A kind of None means that id has not been
// defined as a type.
struct Type {
  enum Kind : std::uint8_t { None, Void, Bool, Int, Float, Vector, Matrix, Image, SampledImage, Array, Struct, Pointer, Function };
  Kind kind = None;
  // For arrays, the length comes from an integer constant and lies in 1..256. For vectors and
  // matrices it lies in 2..4.
  std::uint32_t count = 0;     // vector components, matrix columns, array length
  std::uint32_t element = 0;   // element / column / pointee / image type
  std::uint32_t storage = 0;   // pointers
  std::uint32_t dim = 0;       // images
  std::vector<std::uint32_t> members;
};

// Kept in members_ under (struct type id, member index) and filled by OpMemberName and
// OpMemberDecorate. Only a stride of 16 bytes is accepted, so each matrix column or row is one
// register.
struct MemberLayout {
  std::uint32_t offset = 0;
  bool rowMajor = false;
  std::uint32_t matrixStride = 16;
  std::string name;
};

// What an id stands for while the function body is read.
struct Value {
  enum Kind : std::uint8_t { None, Vector, Matrix, Sampler, Pointer };
  Kind kind = None;
  Source src;          // Vector: where its components are
  int width = 0;       // Vector: components
  // Stays -1 for aliases, matrices, samplers and pointers, so body's liveness tracking frees only
  // temps made by result().
  int temp = -1;       // the temp it owns, freed after its last use
  // Matrix: constant registers from `reg`, as columns x rows of the type.
  int reg = 0, columns = 0, rows = 0;
  // True when each constant register holds a row of the matrix rather than a column; matrixProduct
  // picks dots or mul/mad from it.
  bool rowMajor = false;
  // Sampler: stage.
  int stage = 0;
  // Pointer: into a variable of `storage`; uniforms by byte offset, inputs and outputs by
  // slot and first component.
  std::uint32_t storage = 0, pointee = 0, offset = 0;
  // For uniform pointers, component carries the access chain's row-major flag (1 for row-major) to
  // the load, not a component index.
  int slot = 0, component = 0;
};

// Indexed by id in vars_. The default storage of 0 equals scUniformConstant, so opLoad also checks
// slot >= 0 to tell declared variables from other ids.
struct Variable {
  std::uint32_t type = 0, storage = 0;
  int slot = -1;  // inputs/outputs: slot; samplers: stage
};

class SpirvReader {
 public:
  // Holds references to the caller's words, program, interface and error string, so these must
  // outlive the reader.
  SpirvReader(const std::uint32_t* w, std::size_t n, Program& p, ShaderInterface& i, std::string& e)
      : w_(w), n_(n), p_(p), iface_(i), err_(e) {}
  bool run(ShaderKind expected);

 private:
  // Only the first message is kept, because later failures are often caused by the first.
  // Returning false lets callers write return fail(...).
  bool fail(const std::string& why) {
    if (err_.empty()) err_ = why;
    return false;
  }
  bool vs() const { return p_.kind == ShaderKind::Vertex; }
  // Id 0 is never valid, and ids must be below the bound taken from the module header.
  bool validId(std::uint32_t id) const { return id != 0 && id < bound_; }
  // nullptr both for ids out of range and for ids that were never declared as a type.
  const Type* type(std::uint32_t id) const {
    return validId(id) && types_[id].kind != Type::None ? &types_[id] : nullptr;
  }
  // Components of a float/bool scalar or vector type; 0 for anything else.
  int widthOf(std::uint32_t id) const {
    // For example, a vector of 3 floats gives 3, while a matrix, an int or a vector of ints gives
    // 0.
    const Type* t = type(id);
    if (!t) return 0;
    if (t->kind == Type::Float || t->kind == Type::Bool) return 1;
    if (t->kind == Type::Vector) {
      const Type* e = type(t->element);
      if (e && (e->kind == Type::Float || e->kind == Type::Bool) && t->count >= 1 && t->count <= 4) return int(t->count);
    }
    return 0;
  }
  std::uint32_t sizeOf(std::uint32_t typeId, const MemberLayout& layout, int depth = 0) const;
  bool declareVariable(std::uint32_t typeId, std::uint32_t id, std::uint32_t storage);
  bool slotForSemantic(std::uint32_t id, bool output, int& slot);
  bool body(std::size_t from, std::size_t to);
  bool instruction(std::uint32_t op, const std::uint32_t* a, std::size_t len);
  bool extInst(std::uint32_t resultType, std::uint32_t result, std::uint32_t which, const std::uint32_t* args, std::size_t n);
  // A vector value by id: an error when the id is not one.
  const Value* vec(std::uint32_t id) {
    // A float constant becomes an immediate the first time it is used as a vector. For example,
    // constant 2.0 becomes immediate {2,2,2,2} with width 1, so later uses share one
    // Bank::Immediate entry.
    if (validId(id) && values_[id].kind == Value::None && floatConsts_[id] && constWidth_[id]) {
      // Constants become immediates where first used.
      values_[id].kind = Value::Vector;
      values_[id].src = immediateSource(*floatConsts_[id]);
      values_[id].width = constWidth_[id];
    }
    // Matrices, samplers, pointers, integer constants and undefined ids all end here with an
    // error.
    if (!validId(id) || values_[id].kind != Value::Vector) {
      fail("an operand that is not a float value");
      return nullptr;
    }
    return &values_[id];
  }
  int newTemp();
  void freeDead(std::size_t position);
  // Writes a temp through the given mask; emit fills in the sources.
  Instr make(Op op, int temp, std::uint8_t mask) {
    Instr in;
    in.op = op;
    in.dest.bank = Bank::Temp;
    in.dest.index = std::uint16_t(temp);
    in.dest.mask = mask;
    return in;
  }
  // An Instr has four source slots, so callers pass at most four sources. instructionCount counts
  // every emitted instruction, including helper moves.
  void emit(Instr in, std::initializer_list<Source> src) {
    in.sourceCount = std::uint8_t(src.size());
    int k = 0;
    for (const Source& s : src) in.src[k++] = s;
    p_.code.push_back(in);
    ++p_.instructionCount;
  }
  // Result values: `width` components in a fresh temp.
  bool result(std::uint32_t id, int width, int& temp) {
    if (!validId(id) || values_[id].kind != Value::None) return fail("a result id defined twice");
    temp = newTemp();
    if (temp < 0) return fail("more live values than temp registers");
    Value& v = values_[id];
    v.kind = Value::Vector;
    v.width = width;
    v.temp = temp;
    v.src = Source{};
    v.src.bank = Bank::Temp;
    v.src.index = std::uint16_t(temp);
    return true;
  }
  // No instruction is emitted: the id simply reads another register through s, such as an input
  // register or a swizzle of another value. temp stays -1.
  bool alias(std::uint32_t id, const Source& s, int width) {
    if (!validId(id) || values_[id].kind != Value::None) return fail("a result id defined twice");
    values_[id].kind = Value::Vector;
    values_[id].src = s;
    values_[id].width = width;
    return true;
  }
  // For example, width 3 gives 0b0111, the x, y and z write mask.
  static std::uint8_t maskOf(int width) { return std::uint8_t((1u << width) - 1); }
  // Repeats component k of the existing swizzle. For example, swizzle {2,3,0,1} with k = 1 becomes
  // {3,3,3,3}; k is masked to 0..3.
  static Source splat(Source s, int k) {
    const std::uint8_t c = s.swizzle[k & 3];
    for (auto& x : s.swizzle) x = c;
    return s;
  }
  // Selects components through the existing swizzle and repeats the last one past n. With the
  // identity swizzle, comps {1,2,3,4} and n = 2 give {1,2,2,2}.
  static Source pick(Source s, const int* comps, int n) {
    Source r = s;
    for (int i = 0; i < 4; ++i) r.swizzle[i] = s.swizzle[comps[i < n ? i : n - 1] & 3];
    return r;
  }
  // Toggles negation but overwrites any other modifier. This is why opFNegate and opSelect pass
  // sources with other modifiers through plain() first.
  static Source negate(Source s) {
    s.mod = s.mod == SrcMod::Neg ? SrcMod::None : SrcMod::Neg;
    return s;
  }
  // A copy without a source modifier, so another can be applied.
  Source plain(const Source& s, int width);
  // Equal vectors share one index through a linear search; new ones are appended to the program's
  // immediates.
  std::uint16_t immediate(std::array<float, 4> v) {
    for (std::size_t i = 0; i < p_.immediates.size(); ++i)
      if (p_.immediates[i] == v) return std::uint16_t(i);
    p_.immediates.push_back(v);
    return std::uint16_t(p_.immediates.size() - 1);
  }
  // A source with the identity swizzle, no modifier and the deduplicated index.
  Source immediateSource(std::array<float, 4> v) {
    Source s;
    s.bank = Bank::Immediate;
    s.index = immediate(v);
    return s;
  }
  // Σ columns × components, for the matrix products whose layout keeps the other axis in a
  // register; dp for the rest.
  bool matrixProduct(std::uint32_t resultType, std::uint32_t result, const Value& m, const Value& v, bool matrixFirst);
  bool scalarEach(Op op, std::uint32_t result, const Value& a, const Value* b);

  // The module words; n_ is their count and the reader never reads at or past it.
  const std::uint32_t* w_;
  std::size_t n_;
  Program& p_;
  ShaderInterface& iface_;
  std::string& err_;
  // The id bound from header word 3; every per-id vector has this size.
  std::uint32_t bound_ = 0;
  // The import's result id, or 0 before OpExtInstImport; opExtInst is refused while it is 0.
  std::uint32_t glslSet_ = 0;
  std::vector<Type> types_;
  std::vector<Value> values_;
  std::vector<Variable> vars_;
  std::vector<std::string> names_;
  // Per id: a float, bool, composite or undef constant, with its value spread over four lanes.
  // constWidth_ tells how many lanes the value has.
  std::vector<std::optional<std::array<float, 4>>> floatConsts_;
  // Integer constants sign-extended from 32 bits; they are used only as array lengths and
  // access-chain indices.
  std::vector<std::optional<std::int64_t>> intConsts_;
  std::vector<std::uint8_t> constWidth_;
  // Semantic strings from UserSemantic decorations, by variable id; slotForSemantic uses them for
  // variables that are not built-ins.
  std::map<std::uint32_t, std::string> semantic_;
  std::map<std::uint32_t, std::uint32_t> builtin_, binding_, location_;
  // Layouts by (struct type id, member index); capped at 4096 entries while decorations are read.
  std::map<std::pair<std::uint32_t, std::uint32_t>, MemberLayout> members_;
  std::map<std::uint32_t, std::uint32_t> arrayStride_;
  // Ids are never 0, so 0 means no uniform block has been declared yet.
  std::uint32_t uniformBlock_ = 0;  // the one constant block variable
  // Filled by body's first pass with the position of the last instruction whose words name the id.
  std::vector<std::size_t> lastUse_;  // id -> body word position of its last use
  std::vector<bool> tempUsed_ = std::vector<bool>(kMaxTemps, false);
  // Ids whose temp is still held; freeDead scans it after each instruction.
  std::vector<std::uint32_t> live_;  // ids holding temps
  // One bit per sampler stage already taken, used both to refuse two samplers on one stage and to
  // pick free stages.
  std::uint32_t samplerStagesUsed_ = 0;
};

// Size in bytes as the constant block lays it out; 0 means it cannot be sized. Nesting deeper than
// 8 also gives 0, which bounds recursion through structs.
std::uint32_t SpirvReader::sizeOf(std::uint32_t typeId, const MemberLayout& layout, int depth) const {
  const Type* t = type(typeId);
  if (!t || depth > 8) return 0;
  switch (t->kind) {
    case Type::Float: case Type::Int: case Type::Bool: return 4;
    case Type::Vector: return 4 * t->count;
    case Type::Matrix: {
      const Type* col = type(t->element);
      const std::uint32_t rows = col ? col->count : 0;
      // For example, a column-major matrix of 3 float4 columns takes 3 x 16 = 48 bytes. Stored
      // row-major it takes 4 rows x 16 = 64.
      return (layout.rowMajor ? rows : t->count) * layout.matrixStride;
    }
    case Type::Array: {
      auto s = arrayStride_.find(typeId);
      // An array without an ArrayStride decoration gives 0, which declareVariable refuses.
      return s == arrayStride_.end() ? 0 : s->second * t->count;
    }
    case Type::Struct: {
      // The struct ends at its furthest member end: offset plus size, taken as a maximum because
      // offsets need not be in order. A member without a layout makes the whole struct 0.
      std::uint32_t end = 0;
      for (std::uint32_t m = 0; m < t->members.size(); ++m) {
        auto it = members_.find({typeId, m});
        if (it == members_.end()) return 0;
        end = std::max(end, it->second.offset + sizeOf(t->members[m], it->second, depth + 1));
      }
      return end;
    }
    default: return 0;
  }
}

// The register slot a semantic names. Vertex inputs take slots in declaration order and
// carry the semantic as their usage; everything else maps to the fixed slots.
bool SpirvReader::slotForSemantic(std::uint32_t id, bool output, int& slot) {
  // Built-ins are first turned into the semantic names they stand for, so a single mapping below
  // serves both kinds of variable.
  std::string sem;
  auto b = builtin_.find(id);
  if (b != builtin_.end()) {
    switch (b->second) {
      case biPosition: sem = "POSITION"; break;
      case biPointSize: sem = "PSIZE"; break;
      case biFragCoord: sem = "VPOS"; break;
      case biFragDepth: sem = "DEPTH"; break;
      default: return fail("a built-in input or output the device has not");
    }
  } else {
    auto s = semantic_.find(id);
    if (s == semantic_.end()) return fail("an input or output without a semantic");
    sem = s->second;
  }
  // Upper-casing makes "texcoord1" and "TEXCOORD1" the same semantic.
  for (char& c : sem) c = char(std::toupper(static_cast<unsigned char>(c)));
  // The SV_ prefix is stripped and SV_Target n becomes COLOR n. For example, "SV_TARGET1" becomes
  // "TARGET1" and then "COLOR1", and "SV_POSITION" becomes "POSITION".
  if (sem.rfind("SV_", 0) == 0) {
    sem = sem.substr(3);
    if (sem.rfind("TARGET", 0) == 0) sem = "COLOR" + sem.substr(6);
  }
  // Trailing digits are the index. For example, "TEXCOORD12" gives base "TEXCOORD" and index 12,
  // while "COLOR" gives index 0.
  std::size_t digits = sem.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(sem[digits - 1]))) --digits;
  const std::string base = sem.substr(0, digits);
  // At most two digits, so std::stoi never sees a number too large for it.
  if (sem.size() - digits > 2) return fail("a semantic index out of range");
  const int index = digits < sem.size() ? std::stoi(sem.substr(digits)) : 0;

  // Each vertex input takes the lowest free v register, in the order the variables are declared.
  // Two inputs with the same semantic each get their own register.
  if (vs() && !output) {
    static const std::pair<const char*, DeclUsage> usages[] = {
        {"POSITION", DeclUsage::Position}, {"BLENDWEIGHT", DeclUsage::BlendWeight},
        {"BLENDINDICES", DeclUsage::BlendIndices}, {"NORMAL", DeclUsage::Normal}, {"PSIZE", DeclUsage::PSize},
        {"TEXCOORD", DeclUsage::TexCoord}, {"TANGENT", DeclUsage::Tangent}, {"BINORMAL", DeclUsage::Binormal},
        {"COLOR", DeclUsage::Color}, {"FOG", DeclUsage::Fog}};
    for (const auto& [name, usage] : usages) {
      if (base != name) continue;
      int next = 0;
      while (next < kMaxVertexInputs && p_.vertexInputs[std::size_t(next)].present) ++next;
      if (next == kMaxVertexInputs) return fail("more vertex inputs than registers");
      p_.vertexInputs[std::size_t(next)] = {true, usage, std::uint8_t(index)};
      slot = next;
      return true;
    }
    return fail("a vertex input semantic the device has not: " + sem);
  }
  // Vertex outputs go to fixed slots. TEXCOORD0..7 go to slots 3..10, so TEXCOORD8 and above are
  // refused.
  if (vs()) {
    if (base == "POSITION" && index == 0) slot = kOutPosition;
    else if (base == "COLOR" && index < 2) slot = kOutColor0 + index;
    else if (base == "TEXCOORD" && index < 8) slot = kOutTex0 + index;
    else if (base == "FOG" && index == 0) slot = kOutFog;
    else if (base == "PSIZE" && index == 0) slot = kOutPointSize;
    else return fail("a vertex output semantic the device has not: " + sem);
    return true;
  }
  // Pixel outputs: COLOR0..3 go to slots 0..3 and DEPTH goes to slot 4, which also marks the
  // program as writing depth.
  if (output) {
    if (base == "COLOR" && index < 4) slot = index;
    else if ((base == "DEPTH") && index == 0) slot = kOutDepth, p_.writesDepth = true;
    else return fail("a pixel output semantic the device has not: " + sem);
    return true;
  }
  // Pixel inputs: COLOR0..1 go to slots 0..1, TEXCOORD0..7 to 2..9, VPOS or POSITION to 10 and
  // VFACE to 11.
  if (base == "COLOR" && index < 2) slot = kInColor0 + index;
  else if (base == "TEXCOORD" && index < 8) slot = kInTex0 + index;
  else if ((base == "VPOS" || base == "POSITION") && index == 0) slot = kInPosition;
  else if (base == "VFACE" && index == 0) slot = kInFace;
  else return fail("a pixel input semantic the device has not: " + sem);
  return true;
}

// Called by run only after all declarations are read, so the types, names, decorations and
// semantics it looks up are complete.
bool SpirvReader::declareVariable(std::uint32_t typeId, std::uint32_t id, std::uint32_t storage) {
  const Type* ptr = type(typeId);
  // The pointer type's storage class must equal the storage class the OpVariable itself names.
  if (!ptr || ptr->kind != Type::Pointer || ptr->storage != storage) return fail("a variable whose type is not a pointer to its storage");
  const Type* t = type(ptr->element);
  if (!t) return fail("a variable of an unknown type");
  Variable& v = vars_[id];
  v.type = ptr->element;
  v.storage = storage;
  switch (storage) {
    case scInput: case scOutput: {
      // Inputs and outputs must be float or bool scalars or vectors of up to 4 components; each
      // lives in one slot register.
      if (!widthOf(ptr->element)) return fail("an input or output that is not a float vector");
      const bool output = storage == scOutput;
      if (!slotForSemantic(id, output, v.slot)) return false;
      // Outputs set their slot's bit in outputMask; inputs set theirs in inputMask, whether the
      // slot is a v register or a pixel input slot.
      if (output) p_.outputMask |= 1u << v.slot;
      else if (!vs()) p_.inputMask |= 1u << v.slot;
      else p_.inputMask |= 1u << v.slot;
      return true;
    }
    case scUniform: {
      if (t->kind != Type::Struct) return fail("a uniform outside a constant block");
      // All uniforms must live in a single block, whose id is kept for access chains to check.
      if (uniformBlock_) return fail("more than one constant block");
      uniformBlock_ = id;
      const std::uint32_t limit = vs() ? kMaxVertexShaderConstants : kMaxPixelShaderConstants;
      for (std::uint32_t m = 0; m < t->members.size(); ++m) {
        auto it = members_.find({ptr->element, m});
        if (it == members_.end()) return fail("a constant block member without an offset");
        const std::uint32_t size = sizeOf(t->members[m], it->second);
        if (size == 0) return fail("a constant of a type the device cannot hold");
        // Each member must end within the register file. For example, a 64-byte matrix at offset
        // 48 takes registers 3 to 6, so 3 + 4 = 7 must not exceed the limit.
        if (it->second.offset / 16 + (size + 15) / 16 > limit) return fail("constants past the last register");
        ShaderInterface::Constant c;
        c.name = it->second.name;
        // For example, a float2 at offset 40 gives register 2, component 2 and (8 + 8 + 15) / 16 =
        // 1 register.
        c.reg = int(it->second.offset / 16);
        c.component = int(it->second.offset % 16 / 4);
        c.registers = int((it->second.offset % 16 + size + 15) / 16);
        iface_.constants.push_back(c);
      }
      return true;
    }
    case scUniformConstant: {
      // Only combined image-samplers are accepted; the image type must be 2D (Dim 1) or Cube (Dim
      // 3).
      if (t->kind != Type::SampledImage) return fail("a resource other than a sampler");
      const Type* image = type(t->element);
      if (!image || image->kind != Type::Image) return fail("a sampler without an image type");
      if (vs()) return fail("a texture read in a vertex shader");
      TextureKind kind;
      if (image->dim == 1) kind = TextureKind::Flat;
      else if (image->dim == 3) kind = TextureKind::Cube;
      else return fail("a texture dimension the device has not");
      // A Binding decoration names the stage directly; without one, the lowest stage not yet taken
      // is used. Variables are declared in module order, so an unbound sampler can take a stage
      // that a later bound one names, and that later one is then refused.
      int stage = -1;
      auto b = binding_.find(id);
      if (b != binding_.end()) {
        if (b->second >= 16) return fail("a sampler stage out of range");
        stage = int(b->second);
      } else {
        for (int s = 0; s < 16 && stage < 0; ++s)
          if (!(samplerStagesUsed_ & (1u << s))) stage = s;
        if (stage < 0) return fail("more samplers than stages");
      }
      if (samplerStagesUsed_ & (1u << stage)) return fail("two samplers on one stage");
      samplerStagesUsed_ |= 1u << stage;
      p_.samplers[std::size_t(stage)] = kind;
      v.slot = stage;
      // The name comes from OpName and is empty when the module gives none.
      iface_.samplers.push_back({names_[id], stage});
      return true;
    }
    default: return fail("a variable of a storage class the device has not");
  }
}

bool SpirvReader::run(ShaderKind expected) {
  // The header is five words: magic, version, generator, id bound and schema. Instructions start
  // at word 5.
  if (n_ < 5) return fail("too short");
  // The SPIR-V magic word in the module's own byte order; modules of the other byte order are
  // refused here.
  if (w_[0] != 0x07230203u) return fail("not SPIR-V");
  bound_ = w_[3];
  // Capping the bound caps the memory of the per-id vectors resized below.
  if (bound_ == 0 || bound_ > (1u << 20)) return fail("an id bound out of range");
  types_.resize(bound_);
  values_.resize(bound_);
  vars_.resize(bound_);
  names_.resize(bound_);
  floatConsts_.resize(bound_);
  intConsts_.resize(bound_);
  constWidth_.assign(bound_, 0);
  lastUse_.assign(bound_, 0);
  // Every program read from SPIR-V has version fields of 3.0.
  p_.kind = expected;
  p_.major = 3;
  p_.minor = 0;

  // The module's declarations first: everything up to the first function.
  auto str = [&](std::size_t at, std::size_t end, std::string& s) {
    s.clear();
    for (std::size_t i = at; i < end; ++i)
      for (int b = 0; b < 4; ++b) {
        const char c = char((w_[i] >> (8 * b)) & 0xFF);
        if (c == 0) return true;
        s.push_back(c);
      }
    return false;  // no terminator within the instruction
  };
  std::uint32_t entry = 0, model = 0;
  // Variables wait for the end of the declarations, because their decorations and names may follow
  // them.
  std::vector<std::pair<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>> variables;  // id, (type, storage)
  std::size_t at = 5;
  std::size_t functionAt = 0, functionEnd = 0;
  int functions = 0;
  while (at < n_) {
    const std::uint32_t word = w_[at];
    // The word count sits in the high 16 bits and the opcode in the low 16.
    const std::size_t len = word >> 16;
    const std::uint32_t op = word & 0xFFFF;
    // A count of 0 would never advance, and one past the remaining words would read outside the
    // module.
    if (len == 0 || len > n_ - at) return fail("an instruction runs past the words");
    const std::uint32_t* a = w_ + at + 1;
    const std::size_t na = len - 1;
    auto need = [&](std::size_t k) { return na >= k ? true : fail("an instruction with too few operands"); };
    auto define = [&](std::uint32_t id) { return validId(id) ? true : fail("an id out of range"); };
    switch (op) {
      case opCapability: {
        if (!need(1)) return false;
        if (a[0] != 1) return fail("a capability the device has not");  // Shader only
        break;
      }
      case opExtension: case opSource: case opSourceContinued: case opSourceExtension: case opString:
      case opLine: case opNoLine: case opModuleProcessed: case opMemoryModel: case opExecutionMode:
        break;
      case opExtInstImport: {
        std::string s;
        // The import's name starts at the instruction's third word (at + 2), after the result id.
        if (!need(2) || !define(a[0]) || !str(1 + at + 1, at + len, s)) return fail("a bad import");
        if (s != "GLSL.std.450") return fail("an extended instruction set the device has not");
        glslSet_ = a[0];
        break;
      }
      case opEntryPoint:
        if (!need(3)) return false;
        if (entry) return fail("more than one entry point");
        // Execution model 0 is Vertex and 4 is Fragment; the check after the loop refuses any
        // other.
        model = a[0];
        entry = a[1];
        break;
      case opName: {
        if (!need(2) || !define(a[0])) return false;
        str(at + 2, at + len, names_[a[0]]);
        break;
      }
      case opMemberName: {
        if (!need(3) || !define(a[0])) return false;
        std::string s;
        str(at + 3, at + len, s);
        members_[{a[0], a[1]}].name = s;
        break;
      }
      case opDecorate: {
        if (!need(2) || !define(a[0])) return false;
        // Decorations not listed here, and forms missing their value, are ignored.
        if (a[1] == decBuiltIn && need(3)) builtin_[a[0]] = a[2];
        else if (a[1] == decLocation && need(3)) location_[a[0]] = a[2];
        else if (a[1] == decBinding && need(3)) binding_[a[0]] = a[2];
        else if (a[1] == decArrayStride && need(3)) arrayStride_[a[0]] = a[2];
        break;
      }
      case opMemberDecorate: {
        if (!need(3) || !define(a[0])) return false;
        MemberLayout& m = members_[{a[0], a[1]}];
        if (a[2] == decOffset && need(4)) m.offset = a[3];
        else if (a[2] == decRowMajor) m.rowMajor = true;
        else if (a[2] == decColMajor) m.rowMajor = false;
        else if (a[2] == decMatrixStride && need(4)) {
          // Columns (or rows) must be exactly one 16-byte register apart, so register m.reg + i
          // holds column or row i.
          if (a[3] != 16) return fail("a matrix whose rows are not one register apart");
          m.matrixStride = a[3];
        }
        if (members_.size() > 4096) return fail("too many members");
        break;
      }
      case opDecorateString: case opMemberDecorateString: {
        // Only UserSemantic on whole variables is recorded; member string decorations are skipped.
        if (op == opDecorateString && need(3) && define(a[0]) && a[1] == decUserSemantic) {
          std::string s;
          if (!str(at + 3, at + len, s)) return fail("a semantic without its end");
          semantic_[a[0]] = s;
        }
        break;
      }
      case opTypeVoid: case opTypeBool: case opTypeInt: case opTypeFloat: case opTypeVector: case opTypeMatrix:
      case opTypeImage: case opTypeSampledImage: case opTypeArray: case opTypeStruct: case opTypePointer:
      case opTypeFunction: case opTypeSampler: {
        if (!need(1) || !define(a[0])) return false;
        // Each id may be defined as a type at most once; later code relies on types_[id] never
        // changing.
        if (types_[a[0]].kind != Type::None) return fail("a type defined twice");
        Type t;
        switch (op) {
          case opTypeVoid: t.kind = Type::Void; break;
          case opTypeBool: t.kind = Type::Bool; break;
          case opTypeInt: t.kind = Type::Int; break;
          case opTypeFloat:
            // Only 32-bit floats are accepted; integer widths are not checked.
            if (!need(2) || a[1] != 32) return fail("floats of a width other than 32");
            t.kind = Type::Float;
            break;
          case opTypeVector: case opTypeMatrix:
            // Vectors and matrices have 2 to 4 elements. A matrix's count is its number of
            // columns, and its element must be a vector type, the column.
            if (!need(3) || !type(a[1]) || a[2] < 2 || a[2] > 4) return fail("a vector or matrix type out of range");
            t.kind = op == opTypeVector ? Type::Vector : Type::Matrix;
            t.element = a[1];
            t.count = a[2];
            if (t.kind == Type::Matrix && type(a[1])->kind != Type::Vector) return fail("a matrix of non-vectors");
            break;
          case opTypeImage:
            if (!need(3)) return false;
            t.kind = Type::Image;
            t.dim = a[2];
            break;
          case opTypeSampledImage:
            if (!need(2) || !type(a[1])) return fail("a sampled image of no image");
            t.kind = Type::SampledImage;
            t.element = a[1];
            break;
          case opTypeArray: {
            // The length must be an integer constant defined earlier in the module, between 1 and
            // 256.
            if (!need(3) || !type(a[1]) || !validId(a[2]) || !intConsts_[a[2]]) return fail("an array without a length");
            const std::int64_t count = *intConsts_[a[2]];
            if (count < 1 || count > 256) return fail("an array length out of range");
            t.kind = Type::Array;
            t.element = a[1];
            t.count = std::uint32_t(count);
            break;
          }
          case opTypeStruct:
            t.kind = Type::Struct;
            for (std::size_t i = 1; i < na; ++i) {
              if (!type(a[i])) return fail("a structure of unknown types");
              t.members.push_back(a[i]);
            }
            break;
          case opTypePointer:
            if (!need(3) || !type(a[2])) return fail("a pointer to an unknown type");
            t.kind = Type::Pointer;
            t.storage = a[1];
            t.element = a[2];
            break;
          case opTypeFunction: t.kind = Type::Function; break;
          case opTypeSampler: return fail("a separate sampler (samplers must be combined with their texture)");
        }
        types_[a[0]] = std::move(t);
        break;
      }
      case opConstant: {
        if (!need(3) || !define(a[1])) return false;
        const Type* t = type(a[0]);
        if (!t) return fail("a constant of an unknown type");
        // A float constant fills all four lanes with width 1, so a splat of any lane gives the
        // value.
        if (t->kind == Type::Float) {
          float f;
          std::memcpy(&f, &a[2], 4);
          floatConsts_[a[1]] = std::array<float, 4>{f, f, f, f};
          constWidth_[a[1]] = 1;
        } else if (t->kind == Type::Int) {
          // The literal is sign-extended: word 0xFFFFFFFF becomes -1, which access chains then
          // refuse as an index.
          intConsts_[a[1]] = std::int64_t(std::int32_t(a[2]));
        } else {
          return fail("a constant of a type the device has not");
        }
        break;
      }
      case opConstantTrue: case opConstantFalse: {
        if (!need(2) || !define(a[1])) return false;
        // Bools are held as floats 1.0 and 0.0, the same values the comparisons produce with Slt
        // and Sge.
        const float f = op == opConstantTrue ? 1.0f : 0.0f;
        floatConsts_[a[1]] = std::array<float, 4>{f, f, f, f};
        constWidth_[a[1]] = 1;
        break;
      }
      case opConstantComposite: {
        if (!need(2) || !define(a[1])) return false;
        const int width = widthOf(a[0]);
        // Only vectors whose constituent count equals their width become constants. Others are
        // skipped silently here, and vec() later refuses them as operands.
        if (!width || int(na) - 2 != width) break;  // matrices and arrays of constants: refused where used
        std::array<float, 4> v{};
        for (int i = 0; i < width; ++i) {
          if (!validId(a[2 + i]) || !floatConsts_[a[2 + i]]) return fail("a composite of unknown constants");
          v[std::size_t(i)] = (*floatConsts_[a[2 + i]])[0];
        }
        // The last lane is repeated: {1,2} of width 2 is stored as {1,2,2,2}.
        for (int i = width; i < 4; ++i) v[std::size_t(i)] = v[std::size_t(width - 1)];
        floatConsts_[a[1]] = v;
        constWidth_[a[1]] = std::uint8_t(width);
        break;
      }
      case opUndef: {
        if (!need(2) || !define(a[1])) return false;
        // An undefined value reads as zero in every lane, with the width of its type and at least
        // 1.
        floatConsts_[a[1]] = std::array<float, 4>{0, 0, 0, 0};
        constWidth_[a[1]] = std::uint8_t(std::max(1, widthOf(a[0])));
        break;
      }
      case opVariable: {
        if (!need(3) || !define(a[1])) return false;
        variables.push_back({a[1], {a[0], a[2]}});
        break;
      }
      case opFunction:
        if (!need(4)) return false;
        // Only one function may appear, so helper calls must already be inlined.
        if (++functions > 1) return fail("more than one function (calls must be inlined)");
        functionAt = at;
        break;
      case opFunctionEnd:
        functionEnd = at;
        break;
      default:
        // Before the function, an unknown opcode is refused here. Inside it, instructions are left
        // for body() to check.
        if (!functions) return fail("an instruction the device has not: " + std::to_string(op));
        break;
    }
    at += len;
  }
  if (!entry || functions != 1 || !functionEnd) return fail("no entry function");
  // Word 2 of OpFunction is its result id, which must be the entry point's function.
  if (w_[functionAt + 2] != entry) return fail("the function is not the entry point");
  // Execution model 0 must go with a vertex shader and model 4 with a pixel shader; any other
  // pairing is refused.
  if ((model == 0) != (expected == ShaderKind::Vertex) || (model != 0 && model != 4))
    return fail("a shader of the other kind");
  // Variables after the types and names they use are all known.
  for (const auto& [id, ts] : variables)
    if (!declareVariable(ts.first, id, ts.second)) return false;
  if (!body(functionAt, functionEnd)) return false;
  // The program's code ends with End, as the executor expects; this reader emits no subroutines
  // after it.
  Instr end;
  end.op = Op::End;
  p_.code.push_back(end);
  if (vs() && !(p_.outputMask & (1u << kOutPosition))) return fail("the vertex shader writes no position");
  return true;
}

// Takes the lowest free temp and raises p_.temps to the highest used + 1. Returns -1 when all
// kMaxTemps are taken.
int SpirvReader::newTemp() {
  for (int t = 0; t < kMaxTemps; ++t)
    if (!tempUsed_[std::size_t(t)]) {
      tempUsed_[std::size_t(t)] = true;
      if (t + 1 > p_.temps) p_.temps = t + 1;
      return t;
    }
  return -1;
}

// Removes by swapping with the last entry, so the order of live_ is not kept. Frees every held
// temp whose last use is at or before position.
void SpirvReader::freeDead(std::size_t position) {
  for (std::size_t i = 0; i < live_.size();) {
    Value& v = values_[live_[i]];
    if (lastUse_[live_[i]] <= position) {
      tempUsed_[std::size_t(v.temp)] = false;
      live_[i] = live_.back();
      live_.pop_back();
    } else {
      ++i;
    }
  }
}

// Applies s's modifier by moving it into a temp and returns that temp unmodified, with the
// identity swizzle and width components written.
Source SpirvReader::plain(const Source& s, int width) {
  if (s.mod == SrcMod::None) return s;
  const int t = newTemp();
  // When out of temps, the error is recorded and s is returned unchanged; the caller's result is
  // refused later through the error.
  if (t < 0) {
    fail("more live values than temp registers");
    return s;
  }
  emit(make(Op::Mov, t, maskOf(width)), {s});
  // The temp is freed at once, so the returned source must be read by the next emitted instruction
  // before any newTemp can reuse it.
  tempUsed_[std::size_t(t)] = false;  // read by the very next instruction only
  Source r;
  r.bank = Bank::Temp;
  r.index = std::uint16_t(t);
  return r;
}

bool SpirvReader::body(std::size_t from, std::size_t to) {
  // Last uses first, so temps go back as soon as a value is dead. Every word after an
  // instruction's result counts as a use; literals that look like ids only keep a temp a
  // little longer.
  for (std::size_t at = from; at < to;) {
    // First pass: every word after the opcode that is below the bound is counted as a use of that
    // id at this instruction's position.
    const std::size_t len = w_[at] >> 16;
    for (std::size_t i = 1; i < len; ++i)
      if (w_[at + i] < bound_) lastUse_[w_[at + i]] = at;
    at += len;
  }
  bool returned = false;
  // Translation starts after OpFunction itself, whose length is in its first word's high 16 bits.
  for (std::size_t at = from + (w_[from] >> 16); at < to;) {
    const std::size_t len = w_[at] >> 16;
    const std::uint32_t op = w_[at] & 0xFFFF;
    if (returned) return fail("instructions after the return");
    // OpReturn must be last; anything after it fails on the next iteration.
    if (op == opReturn) {
      returned = true;
    } else if (op == opLabel) {
      // Only a label right after OpFunction is accepted; any other label would start a second
      // block.
      if (at != from + (w_[from] >> 16)) return fail("branches (one block only)");
    } else if (op == opLine || op == opNoLine) {
    } else {
      if (!instruction(op, w_ + at + 1, len - 1)) return false;
      // The code is capped at 4096 instructions, counting helper moves.
      if (p_.code.size() > 4096) return fail("a shader too long");
    }
    // Results go live; operands that die here give their temps back.
    if (len > 2 && w_[at + 2] < bound_ && values_[w_[at + 2]].temp >= 0 && op != opStore) {
      const std::uint32_t id = w_[at + 2];
      if (lastUse_[id] <= at) tempUsed_[std::size_t(values_[id].temp)] = false;
      else live_.push_back(id);
    }
    // Operands are freed only after their last instruction has been emitted, so a new result's
    // temp never overlaps a temp its own operands still hold.
    freeDead(at);
    at += len;
  }
  if (!returned) return fail("no return");
  return true;
}

// Scalar operations (rcp, rsq, exp, log, pow) take one component: one instruction per
// component of the result.
bool SpirvReader::scalarEach(Op op, std::uint32_t id, const Value& a, const Value* b) {
  int t;
  if (!result(id, a.width, t)) return false;
  for (int k = 0; k < a.width; ++k) {
    Instr in = make(op, t, std::uint8_t(1u << k));
    if (b) emit(in, {splat(a.src, k), splat(b->src, b->width == 1 ? 0 : k)});
    else emit(in, {splat(a.src, k)});
  }
  return true;
}

bool SpirvReader::matrixProduct(std::uint32_t resultType, std::uint32_t id, const Value& m, const Value& v,
                                bool matrixFirst) {
  const int width = widthOf(resultType);
  // matrix x vector: result[r] = Σc M[r][c] v[c]; vector x matrix: result[c] = Σr v[r] M[r][c].
  const int terms = matrixFirst ? m.columns : m.rows;
  if (!width || width != (matrixFirst ? m.rows : m.columns) || v.width != terms)
    return fail("a matrix product of mismatched sizes");
  int t;
  if (!result(id, width, t)) return false;
  // When the registers hold what the result's components are dotted with, one dot each.
  const bool dots = matrixFirst == m.rowMajor;
  auto reg = [&](int i) {
    Source s;
    s.bank = Bank::Const;
    s.index = std::uint16_t(m.reg + i);
    return s;
  };
  if (dots) {
    for (int k = 0; k < width; ++k) {
      Instr in = make(terms == 4 ? Op::Dp4 : terms == 3 ? Op::Dp3 : Op::Dp2Add, t, std::uint8_t(1u << k));
      // Dp2Add adds its third source's component to the 2-wide dot, so a zero immediate leaves a
      // plain 2-wide dot.
      if (terms == 2) emit(in, {reg(k), v.src, immediateSource({0, 0, 0, 0})});
      else emit(in, {reg(k), v.src});
    }
    return true;
  }
  // Otherwise the columns are summed: t = reg0 * v.x, then t = reg(i) * v[i] + t for each further
  // term. A 4-term product is one Mul and three Mad.
  emit(make(Op::Mul, t, maskOf(width)), {reg(0), splat(v.src, 0)});
  Source acc;
  acc.bank = Bank::Temp;
  acc.index = std::uint16_t(t);
  for (int i = 1; i < terms; ++i) emit(make(Op::Mad, t, maskOf(width)), {reg(i), splat(v.src, i), acc});
  return true;
}

bool SpirvReader::extInst(std::uint32_t resultType, std::uint32_t id, std::uint32_t which, const std::uint32_t* x,
                          std::size_t n) {
  // The result type decides the written mask; int and matrix results are refused.
  const int width = widthOf(resultType);
  if (!width) return fail("an intrinsic of a type the device has not");
  static const struct { std::uint32_t which; std::size_t args; } arity[] = {
      {xFAbs, 1}, {xFSign, 1}, {xFloor, 1}, {xFract, 1}, {xSin, 1}, {xCos, 1}, {xPow, 2}, {xExp2, 1},
      {xLog2, 1}, {xSqrt, 1}, {xInverseSqrt, 1}, {xFMin, 2}, {xFMax, 2}, {xFClamp, 3}, {xFMix, 3},
      {xStep, 2}, {xFma, 3}, {xLength, 1}, {xCross, 2}, {xNormalize, 1}, {xNMin, 2}, {xNMax, 2}, {xNClamp, 3}};
  // The arity table both lists the supported intrinsics and gives each one's operand count; an
  // unlisted intrinsic leaves want at 0.
  std::size_t want = 0;
  for (const auto& e : arity)
    if (e.which == which) want = e.args;
  if (!want) return fail("an intrinsic the device has not: " + std::to_string(which));
  if (n != want) return fail("an intrinsic with the wrong operand count");
  const Value* a[3] = {};
  for (std::size_t i = 0; i < n; ++i)
    if (!(a[i] = vec(x[i]))) return false;
  // Operands that are scalars where the result is a vector are repeated.
  auto src = [&](int i) { return a[i]->width == 1 ? splat(a[i]->src, 0) : a[i]->src; };
  int t;
  auto simple = [&](Op op) {
    if (!result(id, width, t)) return false;
    Instr in = make(op, t, maskOf(width));
    if (n == 1) emit(in, {src(0)});
    else if (n == 2) emit(in, {src(0), src(1)});
    else emit(in, {src(0), src(1), src(2)});
    return true;
  };
  Source self;
  self.bank = Bank::Temp;
  switch (which) {
    case xFAbs: return simple(Op::Abs);
    case xFSign: return simple(Op::Sgn);
    case xFract: return simple(Op::Frc);
    case xFMin: case xNMin: return simple(Op::Min);
    case xFMax: case xNMax: return simple(Op::Max);
    case xFma: return simple(Op::Mad);
    // floor(x) = x - frc(x). For example, -1.25 - 0.75 = -2.
    case xFloor:
      if (!result(id, width, t)) return false;
      self.index = std::uint16_t(t);
      emit(make(Op::Frc, t, maskOf(width)), {src(0)});
      emit(make(Op::Sub, t, maskOf(width)), {src(0), self});
      return true;
    // Two steps into one temp: max with the lower bound, then min with the upper bound, reading
    // the first step's result.
    case xFClamp: case xNClamp:
      if (!result(id, width, t)) return false;
      self.index = std::uint16_t(t);
      emit(make(Op::Max, t, maskOf(width)), {src(0), src(1)});
      emit(make(Op::Min, t, maskOf(width)), {self, src(2)});
      return true;
    case xFMix:  // x + (y - x) a
      if (!result(id, width, t)) return false;
      // Lrp takes the weight first, then the end value y, then the start value x.
      emit(make(Op::Lrp, t, maskOf(width)), {src(2), src(1), src(0)});
      return true;
    case xStep:  // edge <= x
      if (!result(id, width, t)) return false;
      // Sge(x, edge) gives 1 where x >= edge. For example, step(0.5, 0.7) gives 1 and step(0.5,
      // 0.3) gives 0.
      emit(make(Op::Sge, t, maskOf(width)), {src(1), src(0)});
      return true;
    case xPow: return scalarEach(Op::Pow, id, *a[0], a[1]);
    case xExp2: return scalarEach(Op::Exp, id, *a[0], nullptr);
    case xLog2: return scalarEach(Op::Log, id, *a[0], nullptr);
    case xInverseSqrt: return scalarEach(Op::Rsq, id, *a[0], nullptr);
    // sqrt is the reciprocal of rsq, done per component in the same temp. For example, 4 gives rsq
    // 0.5 and then rcp 2.
    case xSqrt:
      if (!scalarEach(Op::Rsq, id, *a[0], nullptr)) return false;
      t = values_[id].temp;
      self.index = std::uint16_t(t);
      for (int k = 0; k < width; ++k) emit(make(Op::Rcp, t, std::uint8_t(1u << k)), {splat(self, k)});
      return true;
    // Each component needs its own sincos into a scratch temp, which is freed right after the move
    // reads it.
    case xSin: case xCos:
      if (!result(id, width, t)) return false;
      for (int k = 0; k < width; ++k) {
        // sincos writes cos in x and sin in y; the wanted one is moved to its place.
        const int s = newTemp();
        if (s < 0) return fail("more live values than temp registers");
        emit(make(Op::SinCos, s, 3), {splat(src(0), k)});
        Source r;
        r.bank = Bank::Temp;
        r.index = std::uint16_t(s);
        emit(make(Op::Mov, t, std::uint8_t(1u << k)), {splat(r, which == xCos ? 0 : 1)});
        tempUsed_[std::size_t(s)] = false;
      }
      return true;
    // Squared length, then rsq and rcp in x. For example, (3,4) gives 25, then 0.2, then 5.
    case xLength: {
      if (width != 1 || a[0]->width < 2) return fail("a length of a scalar");
      if (!result(id, 1, t)) return false;
      self.index = std::uint16_t(t);
      const int w = a[0]->width;
      Instr dp = make(w == 4 ? Op::Dp4 : w == 3 ? Op::Dp3 : Op::Dp2Add, t, 1);
      if (w == 2) emit(dp, {src(0), src(0), immediateSource({0, 0, 0, 0})});
      else emit(dp, {src(0), src(0)});
      emit(make(Op::Rsq, t, 1), {splat(self, 0)});
      emit(make(Op::Rcp, t, 1), {splat(self, 0)});
      return true;
    }
    case xCross:
      if (width != 3) return fail("a cross product of other than three components");
      return simple(Op::Crs);
    // A float3 uses Nrm directly. Otherwise the squared length goes into x and its rsq into x,
    // then the whole vector is multiplied by it. For example, (3,4) gives 25, then 0.2, then (0.6,
    // 0.8).
    case xNormalize:
      if (width == 3) return simple(Op::Nrm);
      {
        if (!result(id, width, t)) return false;
        self.index = std::uint16_t(t);
        Instr dp = make(width == 4 ? Op::Dp4 : Op::Dp2Add, t, 1);
        if (width == 2) emit(dp, {src(0), src(0), immediateSource({0, 0, 0, 0})});
        else emit(dp, {src(0), src(0)});
        emit(make(Op::Rsq, t, 1), {splat(self, 0)});
        emit(make(Op::Mul, t, maskOf(width)), {src(0), splat(self, 0)});
        return true;
      }
    default: return fail("an intrinsic the device has not");
  }
}

bool SpirvReader::instruction(std::uint32_t op, const std::uint32_t* a, std::size_t n) {
  auto need = [&](std::size_t k) { return n >= k ? true : fail("an instruction with too few operands"); };
  int t;
  Source self;
  self.bank = Bank::Temp;
  switch (op) {
    // Inputs and samplers become values without instructions. Constant block pointers become
    // matrix values or swizzled Const registers, also without instructions.
    case opLoad: {
      if (!need(3)) return false;
      if (!validId(a[2])) return fail("a load from an id out of range");
      const Value& p = values_[a[2]];
      const Variable& var = vars_[a[2]];
      // A load from an input variable reads the Input register of its slot directly.
      if (var.storage == scInput && var.slot >= 0) {
        Source s;
        s.bank = Bank::Input;
        s.index = std::uint16_t(var.slot);
        return alias(a[1], s, widthOf(var.type));
      }
      if (var.storage == scUniformConstant && var.slot >= 0) {
        if (!validId(a[1]) || values_[a[1]].kind != Value::None) return fail("a result id defined twice");
        values_[a[1]].kind = Value::Sampler;
        values_[a[1]].stage = var.slot;
        return true;
      }
      // Outputs and other memory cannot be loaded; only the constant block is readable through
      // pointers.
      if (p.kind != Value::Pointer || p.storage != scUniform) return fail("a load from memory the device has not");
      const Type* pt = type(p.pointee);
      if (!pt || a[0] != p.pointee) return fail("a load of the wrong type");
      // A matrix only records its first register and shape. vec() refuses Matrix values, so it can
      // be used only by the matrix products.
      if (pt->kind == Type::Matrix) {
        if (p.offset % 16) return fail("a matrix not at the start of a register");
        if (!validId(a[1]) || values_[a[1]].kind != Value::None) return fail("a result id defined twice");
        Value& m = values_[a[1]];
        m.kind = Value::Matrix;
        m.reg = int(p.offset / 16);
        m.columns = int(pt->count);
        m.rows = int(type(pt->element)->count);
        m.rowMajor = p.component != 0;  // set by the access chain
        return true;
      }
      const int width = widthOf(p.pointee);
      if (!width) return fail("a constant of a type the device cannot load");
      // For example, offset 40 is register 2 component 2: a float2 there reads z and w, while a
      // float3 would need w plus the next register and is refused.
      const int comp = int(p.offset % 16 / 4);
      if (comp + width > 4) return fail("a constant across two registers");
      Source s;
      s.bank = Bank::Const;
      s.index = std::uint16_t(p.offset / 16);
      const int comps[4] = {comp, comp + 1, comp + 2, comp + 3};
      return alias(a[1], pick(s, comps, width), width);
    }
    // The pointer's byte offset is worked out here from constant indices; an index that is a
    // computed value is refused.
    case opAccessChain: case opInBoundsAccessChain: {
      if (!need(3)) return false;
      if (!validId(a[2]) || vars_[a[2]].storage != scUniform || a[2] != uniformBlock_)
        return fail("an access chain into anything but the constant block");
      std::uint32_t typeId = vars_[a[2]].type, offset = 0;
      bool rowMajor = false;
      for (std::size_t i = 3; i < n; ++i) {
        if (!validId(a[i]) || !intConsts_[a[i]]) return fail("a constant indexed by a value (relative addressing)");
        const std::int64_t index = *intConsts_[a[i]];
        const Type* t0 = type(typeId);
        if (!t0 || index < 0) return fail("an access chain index out of range");
        if (t0->kind == Type::Struct) {
          if (std::uint64_t(index) >= t0->members.size()) return fail("an access chain index out of range");
          auto it = members_.find({typeId, std::uint32_t(index)});
          if (it == members_.end()) return fail("a member without an offset");
          offset += it->second.offset;
          // The last struct member passed sets the row-major flag, which the matrix load reads
          // back from component.
          rowMajor = it->second.rowMajor;
          typeId = t0->members[std::size_t(index)];
        } else if (t0->kind == Type::Array) {
          auto s = arrayStride_.find(typeId);
          if (s == arrayStride_.end() || std::uint64_t(index) >= t0->count) return fail("an access chain index out of range");
          // For example, an array member at offset 32 with stride 16, indexed by 2, gives 32 + 32
          // = 64, which is register 4.
          offset += std::uint32_t(index) * s->second;
          typeId = t0->element;
        } else if (t0->kind == Type::Vector) {
          if (std::uint64_t(index) >= t0->count) return fail("an access chain index out of range");
          offset += std::uint32_t(index) * 4;
          typeId = t0->element;
        } else {
          return fail("an access chain into a matrix column");
        }
      }
      const Type* rt = type(a[0]);
      // The result's pointer type must point to exactly the type the walk ended on, so loads see
      // the right width.
      if (!rt || rt->kind != Type::Pointer || rt->element != typeId) return fail("an access chain of the wrong type");
      if (!validId(a[1]) || values_[a[1]].kind != Value::None) return fail("a result id defined twice");
      Value& p = values_[a[1]];
      p.kind = Value::Pointer;
      p.storage = scUniform;
      p.pointee = typeId;
      p.offset = offset;
      p.component = rowMajor ? 1 : 0;
      return true;
    }
    // Each store emits a Mov into the output's slot register, so with several stores the last one
    // executed is what the output holds.
    case opStore: {
      if (!need(2)) return false;
      if (!validId(a[0]) || vars_[a[0]].storage != scOutput) return fail("a store to anything but an output");
      const Value* v = vec(a[1]);
      if (!v) return false;
      const int width = widthOf(vars_[a[0]].type);
      if (v->width != width) return fail("a store of the wrong width");
      Instr in;
      in.op = Op::Mov;
      in.dest.bank = Bank::Output;
      in.dest.index = std::uint16_t(vars_[a[0]].slot);
      in.dest.mask = maskOf(width);
      emit(in, {v->src});
      return true;
    }
    case opCopyObject: {
      if (!need(3)) return false;
      const Value* v = vec(a[2]);
      if (!v) return false;
      return alias(a[1], v->src, v->width);
    }
    case opCompositeExtract: {
      // Only a single index into a vector is accepted; the result is a splat alias of that
      // component, with no instruction.
      if (!need(4) || n != 4) return fail("a composite extract of other than one vector component");
      const Value* v = vec(a[2]);
      if (!v) return false;
      if (a[3] >= std::uint32_t(v->width)) return fail("a component out of range");
      return alias(a[1], splat(v->src, int(a[3])), 1);
    }
    // Shuffle components index x first and then y. When every component comes from x, or x and y
    // are one id, the result is an alias with a rebuilt swizzle. For example, components (2,1) of
    // a float4 give swizzle {z,y,y,y}.
    case opVectorShuffle: {
      if (!need(4)) return false;
      const Value* x = vec(a[2]);
      const Value* y = vec(a[3]);
      if (!x || !y) return false;
      const int width = int(n) - 4;
      if (width < 1 || width > 4 || width != widthOf(a[0])) return fail("a shuffle of the wrong width");
      Source part[4];
      bool oneSource = true;
      for (int k = 0; k < width; ++k) {
        const std::uint32_t c = a[4 + k];
        // An undefined component (0xFFFFFFFF) takes x's first component.
        if (c == 0xFFFFFFFFu) { part[k] = splat(x->src, 0); continue; }
        if (c >= std::uint32_t(x->width + y->width)) return fail("a shuffle component out of range");
        part[k] = c < std::uint32_t(x->width) ? splat(x->src, int(c)) : splat(y->src, int(c) - x->width);
        if (c >= std::uint32_t(x->width)) oneSource = false;
      }
      if (oneSource || a[2] == a[3]) {
        Source s = x->src;
        for (int k = 0; k < 4; ++k) s.swizzle[k] = part[k < width ? k : width - 1].swizzle[0];
        return alias(a[1], s, width);
      }
      if (!result(a[1], width, t)) return false;
      // Mixing two sources needs one masked Mov per component into a new temp.
      for (int k = 0; k < width; ++k) emit(make(Op::Mov, t, std::uint8_t(1u << k)), {part[k]});
      return true;
    }
    // Parts are written side by side. For example, two float2 values make a float4: the first part
    // goes to xy, and the second goes to zw with swizzle {x,x,x,y}, so its x lands in z and its y
    // in w.
    case opCompositeConstruct: {
      if (!need(2)) return false;
      const int width = widthOf(a[0]);
      // Width 1 is refused: a scalar is not a composite here.
      if (!width || width == 1) return fail("a composite of a type the device has not");
      std::vector<const Value*> parts;
      int total = 0;
      for (std::size_t i = 2; i < n; ++i) {
        const Value* v = vec(a[i]);
        if (!v) return false;
        parts.push_back(v);
        total += v->width;
      }
      if (total != width) return fail("a composite of the wrong width");
      if (!result(a[1], width, t)) return false;
      int at = 0;
      for (const Value* v : parts) {
        const std::uint8_t mask = std::uint8_t(maskOf(v->width) << at);
        Source s = v->src;
        for (int k = 0; k < 4; ++k) s.swizzle[k] = v->src.swizzle[std::max(0, std::min(k - at, v->width - 1))];
        emit(make(Op::Mov, t, mask), {s});
        at += v->width;
      }
      return true;
    }
    case opFNegate: {
      if (!need(3)) return false;
      const Value* v = vec(a[2]);
      if (!v) return false;
      // A source without a modifier, or one already negated, just toggles negation in an alias.
      // Other modifiers must first be applied by plain(), because negate() would overwrite them.
      if (v->src.mod == SrcMod::None || v->src.mod == SrcMod::Neg) return alias(a[1], negate(v->src), v->width);
      if (!result(a[1], v->width, t)) return false;
      emit(make(Op::Mov, t, maskOf(v->width)), {negate(plain(v->src, v->width))});
      return true;
    }
    // A scalar operand is splatted, so vector x scalar and scalar + vector each take one
    // instruction.
    case opFAdd: case opFSub: case opFMul: case opVectorTimesScalar: {
      if (!need(4)) return false;
      const Value* x = vec(a[2]);
      const Value* y = vec(a[3]);
      if (!x || !y) return false;
      const int width = widthOf(a[0]);
      if (!width) return false;
      if (!result(a[1], width, t)) return false;
      const Op o = op == opFAdd ? Op::Add : op == opFSub ? Op::Sub : Op::Mul;
      emit(make(o, t, maskOf(width)), {x->width == 1 ? splat(x->src, 0) : x->src, y->width == 1 ? splat(y->src, 0) : y->src});
      return true;
    }
    // Each component's reciprocal goes into the result temp, which is then multiplied by x. For
    // example, (6,8) / (2,4) gives rcp (0.5, 0.25) and then (3, 2).
    case opFDiv: {
      if (!need(4)) return false;
      const Value* x = vec(a[2]);
      const Value* y = vec(a[3]);
      if (!x || !y) return false;
      const int width = widthOf(a[0]);
      if (!width || y->width != width || x->width != width) return fail("a division of mismatched widths");
      if (!result(a[1], width, t)) return false;
      self.index = std::uint16_t(t);
      for (int k = 0; k < width; ++k) emit(make(Op::Rcp, t, std::uint8_t(1u << k)), {splat(y->src, k)});
      emit(make(Op::Mul, t, maskOf(width)), {x->src, self});
      return true;
    }
    // Gives a scalar; width 2 uses Dp2Add with a zero third source.
    case opDot: {
      if (!need(4)) return false;
      const Value* x = vec(a[2]);
      const Value* y = vec(a[3]);
      if (!x || !y) return false;
      if (x->width != y->width || x->width < 2) return fail("a dot product of mismatched widths");
      if (!result(a[1], 1, t)) return false;
      const int w = x->width;
      Instr in = make(w == 4 ? Op::Dp4 : w == 3 ? Op::Dp3 : Op::Dp2Add, t, 1);
      if (w == 2) emit(in, {x->src, y->src, immediateSource({0, 0, 0, 0})});
      else emit(in, {x->src, y->src});
      return true;
    }
    case opMatrixTimesVector: case opVectorTimesMatrix: {
      if (!need(4)) return false;
      const std::uint32_t mid = op == opMatrixTimesVector ? a[2] : a[3];
      if (!validId(mid) || values_[mid].kind != Value::Matrix) return fail("a matrix product of no matrix");
      const Value* v = vec(op == opMatrixTimesVector ? a[3] : a[2]);
      if (!v) return false;
      const Value m = values_[mid];
      return matrixProduct(a[0], a[1], m, *v, op == opMatrixTimesVector);
    }
    // Ordered and unordered forms are treated alike. Greater than swaps the Slt operands and
    // less-or-equal is y >= x. For example, 1 < 2 gives slt(1,2) = 1.
    case opFOrdLessThan: case opFUnordLessThan: case opFOrdGreaterThan: case opFUnordGreaterThan:
    case opFOrdLessThanEqual: case opFUnordLessThanEqual: case opFOrdGreaterThanEqual:
    case opFUnordGreaterThanEqual: {
      // Comparisons give 1 or 0 per component; selects turn them back into a choice.
      if (!need(4)) return false;
      const Value* x = vec(a[2]);
      const Value* y = vec(a[3]);
      if (!x || !y) return false;
      const int width = widthOf(a[0]);
      if (!width || x->width != width || y->width != width) return fail("a comparison of mismatched widths");
      if (!result(a[1], width, t)) return false;
      const bool less = op == opFOrdLessThan || op == opFUnordLessThan;
      const bool greater = op == opFOrdGreaterThan || op == opFUnordGreaterThan;
      const bool lessEqual = op == opFOrdLessThanEqual || op == opFUnordLessThanEqual;
      if (less) emit(make(Op::Slt, t, maskOf(width)), {x->src, y->src});
      else if (greater) emit(make(Op::Slt, t, maskOf(width)), {y->src, x->src});
      else if (lessEqual) emit(make(Op::Sge, t, maskOf(width)), {y->src, x->src});
      else emit(make(Op::Sge, t, maskOf(width)), {x->src, y->src});
      return true;
    }
    // The condition is 1.0 or 0.0. Its negation is -1 where true, so Cmp picks x, and 0 where
    // false, so Cmp picks y. A scalar condition is splatted over all components.
    case opSelect: {
      if (!need(5)) return false;
      const Value* c = vec(a[2]);
      const Value* x = vec(a[3]);
      const Value* y = vec(a[4]);
      if (!c || !x || !y) return false;
      const int width = widthOf(a[0]);
      if (!width || x->width != width || y->width != width || (c->width != 1 && c->width != width))
        return fail("a select of mismatched widths");
      if (!result(a[1], width, t)) return false;
      // cmp picks its second operand where the first is >= 0: -condition is that where false.
      const Source cond = negate(plain(c->width == 1 ? splat(c->src, 0) : c->src, c->width));
      emit(make(Op::Cmp, t, maskOf(width)), {cond, y->src, x->src});
      return true;
    }
    // Pixel shaders only. The flag tells the pixel stage that values are read across the 2 x 2
    // quad.
    case opDPdx: case opDPdy: {
      if (!need(3)) return false;
      if (vs()) return fail("a derivative in a vertex shader");
      const Value* x = vec(a[2]);
      if (!x) return false;
      if (!result(a[1], x->width, t)) return false;
      p_.usesDerivatives = true;
      emit(make(op == opDPdx ? Op::Dsx : Op::Dsy, t, maskOf(x->width)), {x->src});
      return true;
    }
    // The result must be four components, and the coordinates must be 2 for a flat texture or 3
    // for a cube. Only one image operand is accepted at a time: Bias (1) for implicit reads, Lod
    // (2) or Grad (4) for explicit ones.
    case opImageSampleImplicitLod: case opImageSampleExplicitLod: {
      if (!need(4)) return false;
      if (!validId(a[2]) || values_[a[2]].kind != Value::Sampler) return fail("a texture read of no sampler");
      const int stage = values_[a[2]].stage;
      const Value* coord = vec(a[3]);
      if (!coord) return false;
      const int width = widthOf(a[0]);
      if (width != 4) return fail("a texture read of other than four components");
      const bool cube = p_.samplers[std::size_t(stage)] == TextureKind::Cube;
      if (coord->width != (cube ? 3 : 2)) return fail("texture coordinates of the wrong width");
      const std::uint32_t operands = n > 4 ? a[4] : 0;
      std::uint8_t flags = 0;
      const Value* extra = nullptr;
      const Value* grad[2] = {};
      if (op == opImageSampleExplicitLod) {
        if (operands == 2 && n == 6) {
          flags = kTexLod;
          if (!(extra = vec(a[5]))) return false;
        } else if (operands == 4 && n == 7) {
          flags = kTexGrad;
          if (!(grad[0] = vec(a[5])) || !(grad[1] = vec(a[6]))) return false;
        } else {
          return fail("a texture read with operands the device has not");
        }
      } else if (operands == 1 && n == 6) {
        flags = kTexBias;
        if (!(extra = vec(a[5]))) return false;
      } else if (n != 4) {
        return fail("a texture read with operands the device has not");
      }
      if (!result(a[1], 4, t)) return false;
      Instr in = make(Op::Tex, t, 0xF);
      in.flags = flags;
      in.target = stage;
      // Implicit level selection needs screen-space derivatives, so the quad is marked as read
      // across.
      if (op == opImageSampleImplicitLod) p_.usesDerivatives = true;
      Source c = coord->src;
      if (extra) {
        // The level or bias rides in w, as the token shaders give it.
        self.index = std::uint16_t(t);
        // The coordinates are copied into the result temp, then the level or bias goes into w
        // (mask 8). The Tex then reads that temp before overwriting it with the sample.
        emit(make(Op::Mov, t, maskOf(coord->width)), {coord->src});
        emit(make(Op::Mov, t, 8), {splat(extra->src, 0)});
        c = self;
      }
      // With gradients, the two derivative vectors follow the coordinates as the second and third
      // sources.
      if (grad[0]) emit(in, {c, grad[0]->src, grad[1]->src});
      else emit(in, {c});
      return true;
    }
    case opExtInst: {
      if (!need(4)) return false;
      // The set id must be the imported GLSL.std.450; a[3] is the instruction number and the
      // operands follow from a + 4.
      if (a[2] != glslSet_ || !glslSet_) return fail("an extended instruction of an unknown set");
      return extInst(a[0], a[1], a[3], a + 4, n - 4);
    }
    default: return fail("an instruction the device has not: " + std::to_string(op));
  }
}

}  // namespace

// Clears out, iface and error first, so a failed read leaves no partial interface from an earlier
// call. On failure the error message is never empty.
bool readSpirv(const std::uint32_t* words, std::size_t count, ShaderKind expected, Program& out,
               ShaderInterface& iface, std::string& error) {
  out = Program{};
  iface = ShaderInterface{};
  error.clear();
  if (!words) {
    error = "no words";
    return false;
  }
  SpirvReader reader(words, count, out, iface, error);
  if (reader.run(expected)) return true;
  if (error.empty()) error = "refused";
  return false;
}

Result createSpirvShader(const std::uint32_t* words, std::size_t count, ShaderKind kind, Shader** out,
                         ShaderInterface* iface, std::string* error) {
  // Without out there is nowhere to put the shader. Otherwise *out is null unless the call
  // succeeds.
  if (!out) return kInvalidCall;
  *out = nullptr;
  Program program;
  ShaderInterface own;
  std::string why;
  // When the caller passes no interface, the constants and samplers go into a local one that is
  // discarded.
  if (!readSpirv(words, count, kind, program, iface ? *iface : own, why)) {
    if (error) *error = why;
    return kInvalidCall;
  }
  *out = new (std::nothrow) SoftwareShader(std::vector<std::uint32_t>(words, words + count), std::move(program));
  return *out ? kOk : kOutOfVideoMemory;
}

}  // namespace vexlor::platform::gpu::soft::shader
