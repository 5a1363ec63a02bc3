/*
 * Checks a shader's token stream and translates it into a Program of Instr records, refusing
 * anything it cannot run with a one-line reason. readShaderTokens resets the Program and hands the
 * tokens to a Reader. The Reader's run reads the version token, then walks the stream one
 * instruction at a time, passing declarations, definitions, arithmetic, flow control and texture
 * reads to their handlers. Most operands go through dest and source, which place registers in the
 * Program's banks and slots via mapRegister. Flow-control blocks are linked through a stack of
 * open instruction indices while reading; calls are resolved against labels only after the whole
 * stream.
 */
#include "platform/gpu/soft/shader/bytecode_reader.h"

#include <cstring>

namespace vexlor::platform::gpu::soft::shader {

namespace {

// Token register types.
enum RegType : int {
  kTemp = 0, kInput = 1, kConst = 2, kAddrOrTexture = 3, kRastOut = 4, kAttrOut = 5,
  kTexCrdOut = 6, kConstInt = 7, kColorOut = 8, kDepthOut = 9, kSampler = 10, kConst2 = 11,
  kConst3 = 12, kConst4 = 13, kConstBool = 14, kLoop = 15, kTempFloat16 = 16, kMisc = 17,
  kLabel = 18, kPredicate = 19,
};

// Token opcodes.
enum Opcode : std::uint32_t {
  // Each enumerator follows the one before it, so oDcl is 31, and oTexCoord starts a second run at
  // 64. oReserved0 keeps the numbers after it in place.
  oNop = 0, oMov, oAdd, oSub, oMad, oMul, oRcp, oRsq, oDp3, oDp4, oMin, oMax, oSlt, oSge, oExp,
  oLog, oLit, oDst, oLrp, oFrc, oM4x4, oM4x3, oM3x4, oM3x3, oM3x2, oCall, oCallNz, oLoop, oRet,
  oEndLoop, oLabel, oDcl, oPow, oCrs, oSgn, oAbs, oNrm, oSinCos, oRep, oEndRep, oIf, oIfc, oElse,
  oEndIf, oBreak, oBreakC, oMova, oDefB, oDefI,
  oTexCoord = 64, oTexKill, oTex, oTexBem, oTexBemL, oTexReg2Ar, oTexReg2Gb, oTexM3x2Pad,
  oTexM3x2Tex, oTexM3x3Pad, oTexM3x3Tex, oReserved0, oTexM3x3Spec, oTexM3x3VSpec, oExpp, oLogp,
  oCnd, oDef, oTexReg2Rgb, oTexDp3Tex, oTexM3x2Depth, oTexDp3, oTexM3x3, oTexDepth, oCmp, oBem,
  oDp2Add, oDsx, oDsy, oTexLdd, oSetp, oTexLdl, oBreakP,
  oPhase = 0xFFFD, oComment = 0xFFFE, oEnd = 0xFFFF,
};

// Loops inside loops, as deep as the models allow: each runs at most 255 times.
constexpr int kMaxLoopNesting = 4;

// Makes one pass over one token stream, filling the Program and keeping the first error message
// through references, so both must outlive it.
class Reader {
 public:
  Reader(const std::uint32_t* t, std::size_t n, Program& p, std::string& e) : tok_(t), n_(n), p_(p), err_(e) {}

  bool run(ShaderKind expected);

 private:
  // Only the first reason is kept; returning false lets callers write return fail(...).
  bool fail(const char* why) {
    if (err_.empty()) err_ = why;
    return false;
  }
  bool vs() const { return p_.kind == ShaderKind::Vertex; }
  bool ps() const { return p_.kind == ShaderKind::Pixel; }
  // Gives the model as two digits: 1.4 is 14 and 3.0 is 30.
  int version() const { return p_.major * 10 + p_.minor; }
  // The type is split across the token: bits 28..30 give its low three bits and bits 11..12 its
  // high two. A sampler (10) therefore has 2 in the first field and bit 11 set.
  static int regType(std::uint32_t t) { return int(((t >> 28) & 7) | ((t >> 8) & 0x18)); }

  bool instruction(std::uint32_t token, std::size_t start, std::size_t end);
  bool dest(std::uint32_t t, std::size_t& at, std::size_t end, Dest& d);
  bool source(std::size_t& at, std::size_t end, Source& s);
  // A register of the token's type and number in one of our banks, for reading (`write`
  // false) or writing.
  bool mapRegister(int type, std::uint32_t number, bool write, Bank& bank, std::uint16_t& index);
  bool declaration(std::size_t at, std::size_t end);
  bool define(std::uint32_t op, std::size_t at, std::size_t end);
  bool flow(Instr& in, std::uint32_t op, std::size_t& at, std::size_t end);
  bool texture(Instr& in, std::uint32_t op, std::uint32_t token, std::size_t& at, std::size_t end);
  std::uint16_t immediate(float x, float y, float z, float w);
  void emit(const Instr& in) {
    p_.code.push_back(in);
    ++p_.instructionCount;
  }
  void noteTemp(const Dest& d) {
    // temps ends up one past the highest temp index written; reads alone never raise it.
    if (d.bank == Bank::Temp && d.index + 1 > p_.temps) p_.temps = d.index + 1;
    // Sets one bit per output slot written; run checks this mask for the position.
    if (d.bank == Bank::Output) p_.outputMask |= 1u << d.index;
  }

  const std::uint32_t* tok_;
  std::size_t n_;
  Program& p_;
  std::string& err_;
  // Open blocks: the instruction index of each If/Else/Rep/Loop not yet closed.
  std::vector<int> blocks_;
  // Counts open rep and loop blocks only; blocks_ also holds open ifs.
  int loopDepth_ = 0;
  // Set by the first label or by a top-level ret; after that the main program is closed and only
  // subroutines may follow.
  bool inSubroutine_ = false;
  std::vector<int> labels_;  // label number -> instruction index (-1: none)
  std::vector<std::pair<int, int>> calls_;  // (instruction, label number)
  // ps_3_0 and vs_3_0 registers declared with a usage: register -> slot.
  int psInputSlot_[10];
  int vsOutputSlot_[12];
};

bool Reader::run(ShaderKind expected) {
  // -1 marks a register with no declaration, so using it before its dcl is refused.
  for (int& s : psInputSlot_) s = -1;
  for (int& s : vsOutputSlot_) s = -1;
  // Anything shorter than a version token plus an end token cannot be a program.
  if (n_ < 2) return fail("too short");
  const std::uint32_t v = tok_[0];
  const std::uint32_t kind = v >> 16;
  // The top half of the version token names the kind and the bottom half the model: 0xFFFF0300 is
  // a 3.0 pixel shader.
  if (kind == 0xFFFE) p_.kind = ShaderKind::Vertex;
  else if (kind == 0xFFFF) p_.kind = ShaderKind::Pixel;
  else return fail("not a shader version token");
  if (p_.kind != expected) return fail("a shader of the other kind");
  p_.major = int((v >> 8) & 0xFF);
  p_.minor = int(v & 0xFF);
  const int ver = version();
  // Vertex models 1.1, 2.0, 2.1 and 3.0 are accepted; pixel models also accept 1.2, 1.3 and 1.4.
  const bool known = vs() ? (ver == 11 || ver == 20 || ver == 21 || ver == 30)
                          : (ver == 11 || ver == 12 || ver == 13 || ver == 14 || ver == 20 || ver == 21 || ver == 30);
  if (!known) return fail("unsupported shader model");
  // mapRegister refuses colour output registers below model 2, so 1.x pixel shaders get this flag
  // instead.
  if (ps() && p_.major == 1) p_.colorOutputFromTemp0 = true;

  std::size_t at = 1;
  bool ended = false;
  while (at < n_) {
    const std::uint32_t token = tok_[at];
    const std::uint32_t op = token & 0xFFFF;
    if (op == oEnd) {
      // The end token must be exactly 0x0000FFFF, with no bits set above the opcode.
      if (token != 0x0000FFFF) return fail("bad end token");
      ended = true;
      break;
    }
    if (op == oComment) {
      const std::size_t len = (token >> 16) & 0x7FFF;
      // The comment length sits in bits 16..30. Comparing it with n_ - at - 1, which cannot
      // underflow since at < n_, keeps at + 1 + len from running past the tokens.
      if (len > n_ - at - 1) return fail("comment runs past the tokens");
      at += 1 + len;
      continue;
    }
    // Bit 31 marks parameter tokens, so one met here cannot start an instruction.
    if (token & 0x80000000u) return fail("parameter token where an instruction was expected");
    std::size_t len;
    if (p_.major >= 2) {
      // From model 2 on, the token carries its parameter count in bits 24..27.
      len = (token >> 24) & 0xF;
    } else if (op == oDef) {
      // def in the 1.x models is always a register token plus four values.
      len = 5;
    } else {
      // The oldest models give no length: the parameters are the tokens that follow with
      // the top bit set.
      len = 0;
      while (at + 1 + len < n_ && (tok_[at + 1 + len] & 0x80000000u)) ++len;
    }
    // A length that would run past the stream is refused before any handler reads its parameters.
    if (len > n_ - at - 1) return fail("instruction runs past the tokens");
    if (!instruction(token, at + 1, at + 1 + len)) return false;
    at += 1 + len;
  }
  if (!ended) return fail("no end token");
  // Some if, rep or loop has no matching close.
  if (!blocks_.empty()) return fail("flow control left open");
  // The main program ends here when no top-level ret ended it.
  if (!inSubroutine_) {
    Instr end;
    end.op = Op::End;
    p_.code.push_back(end);
  } else if (p_.code.back().op != Op::Ret && p_.code.back().op != Op::End) {
    // Once subroutines are open, the stream must end on a ret, or on the End a top-level ret left.
    return fail("a subroutine without its ret");
  }
  // Calls are resolved after the whole stream, so a call may come before its label. Each call's
  // target becomes the index of that label's Label instruction.
  for (auto [where, label] : calls_) {
    if (label < 0 || std::size_t(label) >= labels_.size() || labels_[std::size_t(label)] < 0)
      return fail("call to a label that is not there");
    p_.code[std::size_t(where)].target = labels_[std::size_t(label)];
  }
  // Only emitted instructions are counted; the End appended above is not.
  if (p_.instructionCount == 0 && p_.code.size() <= 1 && vs()) return fail("empty vertex shader");
  // Any write to the position slot sets its bit, whatever the write mask.
  if (vs() && !(p_.outputMask & (1u << kOutPosition))) return fail("the vertex shader writes no position");
  return true;
}

// Every call appends a new entry, duplicates included, and returns its index.
std::uint16_t Reader::immediate(float x, float y, float z, float w) {
  p_.immediates.push_back({x, y, z, w});
  return std::uint16_t(p_.immediates.size() - 1);
}

bool Reader::mapRegister(int type, std::uint32_t number, bool write, Bank& bank, std::uint16_t& index) {
  const int ver = version();
  // ok checks the number against the bank's size and moves it to its slot. For kRastOut, number 1
  // with offset kOutFog - 1 lands on kOutFog, and number 2 lands on kOutPointSize.
  auto ok = [&](Bank b, std::uint32_t limit, std::uint32_t offset = 0) {
    if (number >= limit) return fail("register number out of range");
    bank = b;
    index = std::uint16_t(number + offset);
    return true;
  };
  switch (type) {
    // 1.x pixel shaders have six temps.
    case kTemp: return ok(Bank::Temp, ps() && p_.major == 1 ? 6 : kMaxTemps);
    case kInput:
      if (write) return fail("an input written");
      if (vs()) {
        // Vertex inputs keep their register number as their slot and mark it in inputMask.
        if (number >= kMaxVertexInputs) return fail("register number out of range");
        p_.inputMask |= 1u << number;
        bank = Bank::Input;
        index = std::uint16_t(number);
        return true;
      }
      // In 3.0 pixel shaders, v registers reach their slot through the dcl read earlier.
      if (ver >= 30) {
        if (number >= 10 || psInputSlot_[number] < 0) return fail("pixel input read without a declaration");
        bank = Bank::Input;
        index = std::uint16_t(psInputSlot_[number]);
        p_.inputMask |= 1u << index;
        return true;
      }
      // Before 3.0, v0 and v1 of a pixel shader are the two colour inputs.
      if (number >= 2) return fail("register number out of range");
      p_.inputMask |= 1u << (kInColor0 + number);
      return ok(Bank::Input, 2, kInColor0);
    case kConst:
      if (write) return fail("a constant written");
      return ok(Bank::Const, vs() ? kMaxVertexShaderConstants : kMaxPixelShaderConstants);
    case kAddrOrTexture:
      // Type 3 is the address register in a vertex shader (number 0 only) and a texture register
      // in a pixel shader.
      if (vs()) return ok(Bank::Address, 1);
      if (number >= 8) return fail("register number out of range");
      // Below 1.4, t registers form a writable bank of their own; reading one marks its coordinate
      // set as an input.
      if (ver < 14) {
        if (!write) p_.inputMask |= 1u << (kInTex0 + number);
        return ok(Bank::TexReg, 8);
      }
      if (write) return fail("a texture coordinate written");
      if (ver >= 30) return fail("t registers in a 3.0 pixel shader");
      // In 1.4 and the 2.x models, t registers are read-only coordinate inputs.
      p_.inputMask |= 1u << (kInTex0 + number);
      return ok(Bank::Input, 8, kInTex0);
    case kRastOut:
      if (!vs() || !write || ver >= 30) return fail("a rasterizer output out of place");
      // Position, fog and point size are the three rasterizer outputs of models before 3.0.
      if (number == 0) return ok(Bank::Output, 1, kOutPosition);
      if (number == 1) return ok(Bank::Output, 2, kOutFog - 1);
      if (number == 2) return ok(Bank::Output, 3, kOutPointSize - 2);
      return fail("register number out of range");
    case kAttrOut:
      if (!vs() || !write || ver >= 30) return fail("a colour output out of place");
      // The two colour registers land on kOutColor0 and the slot after it.
      return ok(Bank::Output, 2, kOutColor0);
    case kTexCrdOut:
      if (!vs() || !write) return fail("an output out of place");
      if (ver >= 30) {
        // 3.0 vertex outputs reach their slot through the dcl read earlier.
        if (number >= 12 || vsOutputSlot_[number] < 0) return fail("output written without a declaration");
        bank = Bank::Output;
        index = std::uint16_t(vsOutputSlot_[number]);
        return true;
      }
      return ok(Bank::Output, 8, kOutTex0);
    case kConstInt:
      if (write) return fail("a constant written");
      return ok(Bank::ConstInt, kMaxShaderIntConstants);
    case kConstBool:
      if (write) return fail("a constant written");
      return ok(Bank::ConstBool, kMaxShaderBoolConstants);
    case kColorOut:
      if (!ps() || !write || p_.major < 2) return fail("a colour output out of place");
      // The four colour targets take output slots 0..3, with no offset.
      return ok(Bank::Output, 4);
    case kDepthOut:
      if (!ps() || !write || p_.major < 2 || number != 0) return fail("a depth output out of place");
      p_.writesDepth = true;
      // Depth goes to kOutDepth and is noted on the program.
      return ok(Bank::Output, 1, kOutDepth);
    case kSampler:
      return ok(Bank::Sampler, 16);
    case kLoop:
      if (write || p_.major < 2) return fail("the loop counter out of place");
      return ok(Bank::Loop, 1);
    case kMisc:
      if (!ps() || ver < 30 || write || number > 1) return fail("a misc register out of place");
      p_.inputMask |= 1u << (number == 0 ? kInPosition : kInFace);
      return ok(Bank::Input, 2, number == 0 ? kInPosition : kInFace);
    case kPredicate:
      if (p_.major < 2 || number != 0) return fail("the predicate out of place");
      return ok(Bank::Predicate, 1);
    default: return fail("unsupported register type");
  }
}

bool Reader::dest(std::uint32_t t, std::size_t& at, std::size_t end, Dest& d) {
  if (at >= end) return fail("missing destination");
  t = tok_[at++];
  if (!(t & 0x80000000u)) return fail("bad destination token");
  // Bit 13 would index the destination through an address register, which is refused.
  if (t & (1u << 13)) return fail("relative output addressing is not supported");
  if (!mapRegister(regType(t), t & 0x7FF, true, d.bank, d.index)) return false;
  if (d.bank == Bank::Sampler || d.bank == Bank::ConstInt || d.bank == Bank::ConstBool) return fail("bad destination");
  // The write mask is bits 16..19, one bit per component: x, y, z, w.
  d.mask = std::uint8_t((t >> 16) & 0xF);
  const std::uint32_t mod = (t >> 20) & 0xF;
  // The modifier is bits 20..23: bit 20 saturates, bits 21 and 22 pass through, and bit 23 is
  // refused.
  if (mod & ~7u) return fail("unknown result modifier");
  d.saturate = (mod & 1) != 0;  // partial precision and centroid change nothing here
  const int shift = int((t >> 24) & 0xF);
  // The shift is a signed four-bit field in bits 24..27: 1 stays 1, 15 becomes -1 and 13 becomes
  // -3.
  d.shift = std::int8_t(shift >= 8 ? shift - 16 : shift);
  if (d.shift != 0 && !(ps() && p_.major == 1)) return fail("result shift outside the 1.x pixel models");
  if (d.mask == 0) return fail("empty write mask");
  noteTemp(d);
  return true;
}

bool Reader::source(std::size_t& at, std::size_t end, Source& s) {
  if (at >= end) return fail("missing source");
  const std::uint32_t t = tok_[at++];
  if (!(t & 0x80000000u)) return fail("bad source token");
  if (!mapRegister(regType(t), t & 0x7FF, false, s.bank, s.index)) return false;
  // Two bits per component, x first: 0xE4 gives 0, 1, 2, 3, the identity, and 0x00 repeats x.
  const std::uint32_t swz = (t >> 16) & 0xFF;
  for (int i = 0; i < 4; ++i) s.swizzle[i] = std::uint8_t((swz >> (2 * i)) & 3);
  const std::uint32_t mod = (t >> 24) & 0xF;
  // The source modifier sits in bits 24..27, up to SrcMod::Not.
  if (mod > std::uint32_t(SrcMod::Not)) return fail("unknown source modifier");
  s.mod = SrcMod(mod);
  if (t & (1u << 13)) {
    if (s.bank != Bank::Const) return fail("relative addressing outside the constants");
    s.relative = true;
    // 1.x vertex shaders index through the address register implicitly. Later models add a token
    // naming the address register (vertex only) or the loop counter, with its component in bits
    // 16..17.
    if (p_.major == 1) {
      if (!vs()) return fail("relative addressing in a 1.x pixel shader");
      s.relBank = Bank::Address;
      s.relComponent = 0;
    } else {
      if (at >= end) return fail("missing relative address token");
      const std::uint32_t r = tok_[at++];
      if (!(r & 0x80000000u)) return fail("bad relative address token");
      const int type = regType(r);
      if (type == kAddrOrTexture && vs() && (r & 0x7FF) == 0) s.relBank = Bank::Address;
      else if (type == kLoop && (r & 0x7FF) == 0) s.relBank = Bank::Loop;
      else return fail("bad relative address register");
      s.relComponent = std::uint8_t((r >> 16) & 3);
    }
  }
  return true;
}

bool Reader::declaration(std::size_t at, std::size_t end) {
  // dcl carries a usage token followed by a register token.
  if (end - at != 2) return fail("bad declaration");
  const std::uint32_t usageToken = tok_[at];
  const std::uint32_t t = tok_[at + 1];
  if (!(t & 0x80000000u)) return fail("bad declaration token");
  const int type = regType(t);
  const std::uint32_t number = t & 0x7FF;
  // The usage is bits 0..4; the usage index is bits 16..19.
  const std::uint32_t usage = usageToken & 0x1F;
  const std::uint32_t usageIndex = (usageToken >> 16) & 0xF;
  if (type == kSampler) {
    // Together these two checks refuse every sampler declaration in a vertex shader.
    if (!ps() && version() < 30) return fail("sampler declared in a vertex shader");
    if (vs()) return fail("vertex texture reads are not supported");
    if (number >= 16) return fail("register number out of range");
    // The texture type is bits 27..30: 2 is flat and 3 is a cube; other types are refused.
    const std::uint32_t tex = (usageToken >> 27) & 0xF;
    if (tex == 2) p_.samplers[number] = TextureKind::Flat;
    else if (tex == 3) p_.samplers[number] = TextureKind::Cube;
    else return fail("unsupported texture type");
    return true;
  }
  // Usage values run 0..13.
  if (usage > 13) return fail("bad usage");
  if (vs() && type == kInput) {
    if (number >= kMaxVertexInputs) return fail("register number out of range");
    p_.vertexInputs[number] = {true, DeclUsage(usage), std::uint8_t(usageIndex)};
    return true;
  }
  if (vs() && type == kTexCrdOut && version() >= 30) {
    if (number >= 12) return fail("register number out of range");
    int slot = kVertexOutputs - 1;  // kept by nothing after the shader
    // Only position 0, colours 0..1, texture coordinates 0..7, fog and point size get slots of
    // their own; any other usage writes the spare slot.
    if (usage == std::uint32_t(DeclUsage::Position) && usageIndex == 0) slot = kOutPosition;
    else if (usage == std::uint32_t(DeclUsage::Color) && usageIndex < 2) slot = kOutColor0 + int(usageIndex);
    else if (usage == std::uint32_t(DeclUsage::TexCoord) && usageIndex < 8) slot = kOutTex0 + int(usageIndex);
    else if (usage == std::uint32_t(DeclUsage::Fog)) slot = kOutFog;
    else if (usage == std::uint32_t(DeclUsage::PSize)) slot = kOutPointSize;
    vsOutputSlot_[number] = slot;
    return true;
  }
  if (ps() && type == kInput && version() >= 30) {
    if (number >= 10) return fail("register number out of range");
    int slot;
    // Only colours 0..1 and texture coordinates 0..7 have pixel input slots.
    if (usage == std::uint32_t(DeclUsage::Color) && usageIndex < 2) slot = kInColor0 + int(usageIndex);
    else if (usage == std::uint32_t(DeclUsage::TexCoord) && usageIndex < 8) slot = kInTex0 + int(usageIndex);
    else return fail("pixel input of a usage the device does not interpolate");
    psInputSlot_[number] = slot;
    return true;
  }
  if (ps() && (type == kInput || type == kAddrOrTexture || type == kMisc)) return true;  // read where used
  return fail("declaration of an unexpected register");
}

bool Reader::define(std::uint32_t op, std::size_t at, std::size_t end) {
  // defb holds a register and one value; def and defi hold a register and four.
  const std::size_t want = op == oDefB ? 2 : 5;
  if (end - at != want) return fail("bad definition");
  const std::uint32_t t = tok_[at];
  const int type = regType(t);
  const std::uint32_t number = t & 0x7FF;
  if (op == oDef) {
    if (type != kConst || number >= (vs() ? kMaxVertexShaderConstants : kMaxPixelShaderConstants))
      return fail("bad float definition");
    FloatDef d{std::uint16_t(number), {}};
    // The four value tokens are copied bit for bit.
    std::memcpy(d.value.data(), tok_ + at + 1, 16);
    p_.floatDefs.push_back(d);
  } else if (op == oDefI) {
    if (type != kConstInt || number >= kMaxShaderIntConstants) return fail("bad integer definition");
    IntDef d{std::uint16_t(number), {}};
    std::memcpy(d.value.data(), tok_ + at + 1, 16);
    p_.intDefs.push_back(d);
  } else {
    if (type != kConstBool || number >= kMaxShaderBoolConstants) return fail("bad bool definition");
    // Any nonzero token is true.
    p_.boolDefs.push_back({std::uint16_t(number), tok_[at + 1] != 0});
  }
  return true;
}

bool Reader::instruction(std::uint32_t token, std::size_t at, std::size_t end) {
  const std::uint32_t op = token & 0xFFFF;
  // Declarations, definitions, phase and nop leave nothing in the code; phase is accepted only in
  // ps_1_4.
  if (op == oDcl) return declaration(at, end);
  if (op == oDef || op == oDefI || op == oDefB) return define(op, at, end);
  if (op == oPhase) return version() == 14 ? true : fail("phase outside ps_1_4");
  if (op == oNop) return at == end ? true : fail("bad nop");
  // Once a subroutine's last top-level instruction is a ret or End, only a new label may follow.
  if (inSubroutine_ && op != oLabel && blocks_.empty() && !p_.code.empty() &&
      (p_.code.back().op == Op::Ret || p_.code.back().op == Op::End))
    return fail("instructions after a subroutine's ret");

  Instr in;
  // The predication flag is bit 28 and the comparison is bits 16..18 of the instruction token.
  in.predicated = (token & (1u << 28)) != 0;
  in.cmp = Cmp((token >> 16) & 7);
  if (in.predicated && p_.major < 2) return fail("predication before model 2");

  // Arithmetic: (op, sources) with a destination.
  struct Arith { Op op; int sources; int rows; };
  auto arith = [&](std::uint32_t o, Arith& a) {
    switch (o) {
      case oMov: a = {Op::Mov, 1, 0}; return true;
      case oAdd: a = {Op::Add, 2, 0}; return true;
      case oSub: a = {Op::Sub, 2, 0}; return true;
      case oMad: a = {Op::Mad, 3, 0}; return true;
      case oMul: a = {Op::Mul, 2, 0}; return true;
      case oRcp: a = {Op::Rcp, 1, 0}; return true;
      case oRsq: a = {Op::Rsq, 1, 0}; return true;
      case oDp3: a = {Op::Dp3, 2, 0}; return true;
      case oDp4: a = {Op::Dp4, 2, 0}; return true;
      case oMin: a = {Op::Min, 2, 0}; return true;
      case oMax: a = {Op::Max, 2, 0}; return true;
      case oSlt: a = {Op::Slt, 2, 0}; return true;
      case oSge: a = {Op::Sge, 2, 0}; return true;
      case oExp: a = {Op::Exp, 1, 0}; return true;
      case oLog: a = {Op::Log, 1, 0}; return true;
      case oLit: a = {Op::Lit, 1, 0}; return true;
      case oDst: a = {Op::Dst, 2, 0}; return true;
      case oLrp: a = {Op::Lrp, 3, 0}; return true;
      case oFrc: a = {Op::Frc, 1, 0}; return true;
      case oM4x4: a = {Op::Dp4, 2, 4}; return true;
      case oM4x3: a = {Op::Dp4, 2, 3}; return true;
      case oM3x4: a = {Op::Dp3, 2, 4}; return true;
      case oM3x3: a = {Op::Dp3, 2, 3}; return true;
      case oM3x2: a = {Op::Dp3, 2, 2}; return true;
      case oPow: a = {Op::Pow, 2, 0}; return true;
      case oCrs: a = {Op::Crs, 2, 0}; return true;
      // sgn and sincos read three sources before model 3 and one from model 3 on.
      case oSgn: a = {Op::Sgn, p_.major >= 3 ? 1 : 3, 0}; return true;
      case oAbs: a = {Op::Abs, 1, 0}; return true;
      case oNrm: a = {Op::Nrm, 1, 0}; return true;
      case oSinCos: a = {Op::SinCos, p_.major >= 3 ? 1 : 3, 0}; return true;
      case oMova: a = {Op::Mova, 1, 0}; return true;
      case oExpp: a = {Op::Expp, 1, 0}; return true;
      case oLogp: a = {Op::Logp, 1, 0}; return true;
      case oCnd: a = {Op::Cnd, 3, 0}; return true;
      case oCmp: a = {Op::Cmp, 3, 0}; return true;
      case oDp2Add: a = {Op::Dp2Add, 3, 0}; return true;
      case oDsx: a = {Op::Dsx, 1, 0}; return true;
      case oDsy: a = {Op::Dsy, 1, 0}; return true;
      case oSetp: a = {Op::Setp, 2, 0}; return true;
      case oBem: a = {Op::Bem, 2, 0}; return true;
      default: return false;
    }
  };
  Arith a;
  if (arith(op, a)) {
    in.op = a.op;
    in.rows = std::uint8_t(a.rows);
    if (a.op == Op::Dsx || a.op == Op::Dsy) {
      if (!ps()) return fail("derivatives in a vertex shader");
      p_.usesDerivatives = true;
    }
    if (a.op == Op::Mova && (!vs() || p_.major < 2)) return fail("mova out of place");
    if (a.op == Op::Bem) return fail("bem is not supported");
    std::size_t p = at;
    if (!dest(token, p, end, in.dest)) return false;
    // Every 1.x pixel destination gets clampRange 8 in ps_1_4 and 1 in the other 1.x models.
    if (ps() && p_.major == 1) in.dest.clampRange = p_.minor == 4 ? 8.0f : 1.0f;
    // setp must write the predicate, and nothing else may.
    if (a.op == Op::Setp ? in.dest.bank != Bank::Predicate : in.dest.bank == Bank::Predicate)
      return fail("predicate written out of place");
    // The address register takes writes only from mova, or from mov in 1.x vertex shaders; mova
    // may write nothing else.
    const bool addressWriter = a.op == Op::Mova || (a.op == Op::Mov && vs() && p_.major == 1);
    if ((in.dest.bank == Bank::Address && !addressWriter) || (a.op == Op::Mova && in.dest.bank != Bank::Address))
      return fail("address register written out of place");
    in.sourceCount = std::uint8_t(a.sources);
    for (int i = 0; i < a.sources; ++i)
      if (!source(p, end, in.src[i])) return false;
    for (int i = 0; i < a.sources; ++i)
      if (in.src[i].bank == Bank::Sampler || in.src[i].bank == Bank::Loop) return fail("bad source register");
    if (a.rows) {
      if (in.src[1].bank != Bank::Const && in.src[1].bank != Bank::Temp) return fail("matrix from a bad bank");
      // The last row must exist: m4x3 from register i reads i to i + 2, so i + 3 may not pass the
      // bank's size.
      const std::uint32_t limit = in.src[1].bank == Bank::Temp ? kMaxTemps
                                  : vs() ? kMaxVertexShaderConstants : kMaxPixelShaderConstants;
      if (std::uint32_t(in.src[1].index + a.rows) > limit) return fail("matrix past the last register");
    }
    if (in.predicated) {
      // The predicate token follows the sources. Its swizzle picks the component each lane tests,
      // and a Not modifier inverts the test.
      if (!source(p, end, in.src[3])) return false;
      if (in.src[3].bank != Bank::Predicate) return fail("bad predicate");
      for (int i = 0; i < 4; ++i) in.predicateComponent[i] = in.src[3].swizzle[i];
      in.predicateNot = in.src[3].mod == SrcMod::Not;
    }
    if (p != end) return fail("extra parameters");
    emit(in);
    return true;
  }
  if (op == oCall || op == oCallNz || op == oRet) {
    if (p_.major < 2) return fail("flow control before model 2");
    std::size_t p = at;
    return flow(in, op, p, end);
  }
  switch (op) {
    case oLabel: case oRep: case oEndRep: case oIf: case oIfc: case oElse: case oEndIf:
    case oBreak: case oBreakC: case oBreakP: {
      if (op == oLabel) {
        if (end - at != 1) return fail("bad label");
        Source s;
        std::size_t p = at;
        const std::uint32_t t = tok_[p];
        if (!(t & 0x80000000u) || regType(t) != kLabel || (t & 0x7FF) >= 2048) return fail("bad label");
        (void)s;
        const std::size_t number = t & 0x7FF;
        // Labels sit only at the top level. The first one closes the main program with an End
        // unless the code already ends on one.
        if (!blocks_.empty()) return fail("label inside a block");
        if (!inSubroutine_) {
          // The main program ends where the first subroutine starts.
          if (p_.code.empty() || p_.code.back().op != Op::End) {
            Instr e;
            e.op = Op::End;
            p_.code.push_back(e);
          }
          inSubroutine_ = true;
        }
        // labels_ grows on demand, -1 meaning not yet defined.
        if (labels_.size() <= number) labels_.resize(number + 1, -1);
        if (labels_[number] >= 0) return fail("label defined twice");
        // A label records the index of its own Label instruction, which is pushed without being
        // counted.
        labels_[number] = int(p_.code.size());
        in.op = Op::Label;
        p_.code.push_back(in);
        return true;
      }
      in.op = Op::Nop;
      std::size_t p = at;
      switch (op) {
        case oRep: in.op = Op::Rep; break;
        case oEndRep: in.op = Op::EndRep; break;
        case oIf: in.op = Op::If; break;
        case oIfc: in.op = Op::IfCmp; break;
        case oElse: in.op = Op::Else; break;
        case oEndIf: in.op = Op::EndIf; break;
        case oBreak: in.op = Op::Break; break;
        case oBreakC: in.op = Op::BreakCmp; break;
        default: in.op = Op::BreakPred; break;
      }
      if (p_.major < 2) return fail("flow control before model 2");
      // ifc and breakc read two sources; rep, if and breakp read one; else, endif, endrep and
      // break read none.
      int want = in.op == Op::IfCmp || in.op == Op::BreakCmp ? 2 : in.op == Op::Rep || in.op == Op::If || in.op == Op::BreakPred ? 1 : 0;
      for (int i = 0; i < want; ++i)
        if (!source(p, end, in.src[i])) return false;
      in.sourceCount = std::uint8_t(want);
      if (p != end) return fail("extra parameters");
      // if on the predicate becomes IfPred; otherwise it must test a bool constant.
      if (in.op == Op::If && in.src[0].bank == Bank::Predicate) {
        in.op = Op::IfPred;
      } else if (in.op == Op::If && in.src[0].bank != Bank::ConstBool) {
        return fail("if on a bad register");
      }
      if (in.op == Op::Rep && in.src[0].bank != Bank::ConstInt) return fail("rep on a bad register");
      if (in.op == Op::BreakPred && in.src[0].bank != Bank::Predicate) return fail("breakp on a bad register");
      // Comparisons 1..6 are valid; 0 and 7 are refused.
      if ((in.op == Op::IfCmp || in.op == Op::BreakCmp) && (in.cmp == Cmp::None || int(in.cmp) == 7))
        return fail("bad comparison");
      for (int i = 0; i < want; ++i)
        if ((in.op == Op::IfCmp || in.op == Op::BreakCmp) &&
            (in.src[i].bank == Bank::Sampler || in.src[i].bank == Bank::ConstInt || in.src[i].bank == Bank::ConstBool ||
             in.src[i].bank == Bank::Predicate || in.src[i].bank == Bank::Loop))
          return fail("bad comparison register");
      // here is the index this instruction gets once emitted, used to link blocks both ways.
      const int here = int(p_.code.size());
      switch (in.op) {
        case Op::Rep: case Op::If: case Op::IfCmp: case Op::IfPred:
          // At most 24 blocks may be open in all, and at most kMaxLoopNesting of them reps and
          // loops.
          if (blocks_.size() >= 24) return fail("blocks nested too deep");
          if (in.op == Op::Rep && loopDepth_ >= kMaxLoopNesting) return fail("loops nested too deep");
          blocks_.push_back(here);
          if (in.op == Op::Rep) ++loopDepth_;
          break;
        case Op::Else: {
          if (blocks_.empty()) return fail("else without if");
          Instr& open = p_.code[std::size_t(blocks_.back())];
          if (open.op != Op::If && open.op != Op::IfCmp && open.op != Op::IfPred) return fail("else without if");
          // The if jumps to the else, and the else takes its place on the stack, so endif links
          // the else instead.
          open.target = here;
          blocks_.back() = here;
          break;
        }
        case Op::EndIf: {
          if (blocks_.empty()) return fail("endif without if");
          Instr& open = p_.code[std::size_t(blocks_.back())];
          if (open.op == Op::Rep || open.op == Op::Loop) return fail("endif closing a loop");
          // endif closes the top block, which is an if or the else that replaced it.
          open.target = here;
          blocks_.pop_back();
          break;
        }
        case Op::EndRep: {
          if (blocks_.empty() || p_.code[std::size_t(blocks_.back())].op != Op::Rep) return fail("endrep without rep");
          p_.code[std::size_t(blocks_.back())].target = here;
          // endrep and its rep point at each other.
          in.target = blocks_.back();
          blocks_.pop_back();
          --loopDepth_;
          break;
        }
        default:  // breaks
          // break, breakc and breakp need an open rep or loop.
          if (loopDepth_ == 0) return fail("break outside a loop");
          break;
      }
      emit(in);
      return true;
    }
    case oLoop: case oEndLoop: {
      if (p_.major < 2) return fail("flow control before model 2");
      std::size_t p = at;
      const int here = int(p_.code.size());
      if (op == oLoop) {
        in.op = Op::Loop;
        // loop reads the loop counter and an integer constant.
        if (!source(p, end, in.src[0]) || !source(p, end, in.src[1])) return false;
        if (in.src[0].bank != Bank::Loop || in.src[1].bank != Bank::ConstInt) return fail("bad loop registers");
        in.sourceCount = 2;
        if (blocks_.size() >= 24) return fail("blocks nested too deep");
        if (loopDepth_ >= kMaxLoopNesting) return fail("loops nested too deep");
        blocks_.push_back(here);
        ++loopDepth_;
      } else {
        in.op = Op::EndLoop;
        if (blocks_.empty() || p_.code[std::size_t(blocks_.back())].op != Op::Loop) return fail("endloop without loop");
        // Links loop and endloop both ways, the same as rep and endrep.
        p_.code[std::size_t(blocks_.back())].target = here;
        in.target = blocks_.back();
        blocks_.pop_back();
        --loopDepth_;
      }
      if (p != end) return fail("extra parameters");
      emit(in);
      return true;
    }
    case oTexCoord: case oTexKill: case oTex: case oTexLdd: case oTexLdl: {
      std::size_t p = at;
      return texture(in, op, token, p, end);
    }
    default:
      return fail("unsupported instruction");
  }
}

bool Reader::flow(Instr& in, std::uint32_t op, std::size_t& p, std::size_t end) {
  if (op == oRet) {
    if (p != end) return fail("extra parameters");
    // A ret inside an if or loop is refused.
    if (!blocks_.empty()) return fail("ret inside a block");
    in.op = inSubroutine_ ? Op::Ret : Op::End;
    // A top-level ret ends the main program as End, and only subroutines may follow it. Neither
    // form of ret goes through emit, so neither is counted.
    if (!inSubroutine_) {
      inSubroutine_ = true;  // what follows can only be subroutines
      p_.code.push_back(in);
      return true;
    }
    p_.code.push_back(in);
    return true;
  }
  if (p >= end) return fail("missing label");
  const std::uint32_t t = tok_[p++];
  // The first parameter must be a label register numbered below 2048.
  if (!(t & 0x80000000u) || regType(t) != kLabel || (t & 0x7FF) >= 2048) return fail("bad label");
  in.op = Op::Call;
  if (op == oCallNz) {
    if (!source(p, end, in.src[0])) return false;
    in.sourceCount = 1;
    // callnz on a bool constant becomes CallNz; on the predicate it becomes CallPred.
    if (in.src[0].bank == Bank::ConstBool) in.op = Op::CallNz;
    else if (in.src[0].bank == Bank::Predicate) in.op = Op::CallPred;
    else return fail("callnz on a bad register");
  }
  if (p != end) return fail("extra parameters");
  // The call's own index, taken before emit, is patched with the label's position in run.
  calls_.push_back({int(p_.code.size()), int(t & 0x7FF)});
  emit(in);
  return true;
}

bool Reader::texture(Instr& in, std::uint32_t op, std::uint32_t token, std::size_t& p, std::size_t end) {
  if (!ps()) return fail("texture instruction in a vertex shader");
  const int ver = version();
  if (op == oTexKill) {
    in.op = Op::Kill;
    p_.usesKill = true;
    // texkill names a register as a destination, of which the lanes read the first three
    // components (four in the oldest models).
    if (p >= end) return fail("missing operand");
    const std::uint32_t t = tok_[p++];
    if (!(t & 0x80000000u)) return fail("bad operand");
    const int type = regType(t);
    const std::uint32_t number = t & 0x7FF;
    // A t register is read as its texture coordinate input and a temp as itself; this operand does
    // not go through mapRegister.
    if (type == kAddrOrTexture) {
      if (number >= 8) return fail("register number out of range");
      in.src[0].bank = Bank::Input;
      in.src[0].index = std::uint16_t(kInTex0 + number);
      p_.inputMask |= 1u << in.src[0].index;
    } else if (type == kTemp) {
      if (number >= std::uint32_t(p_.major == 1 ? 6 : kMaxTemps)) return fail("register number out of range");
      in.src[0].bank = Bank::Temp;
      in.src[0].index = std::uint16_t(number);
    } else {
      return fail("texkill of a bad register");
    }
    in.flags = ver < 20 ? 4 : 3;  // components tested
    in.sourceCount = 1;
    if (p != end) return fail("extra parameters");
    emit(in);
    return true;
  }
  if (ver < 14) {
    // tex tN / texcoord tN: the set's coordinates, read through sampler N or copied.
    if (p >= end) return fail("missing operand");
    const std::uint32_t t = tok_[p++];
    // Only t0..t3 are allowed here. The result lands in the TexReg bank and the coordinates come
    // from that set's input.
    if (!(t & 0x80000000u) || regType(t) != kAddrOrTexture || (t & 0x7FF) >= 4) return fail("bad texture register");
    if (p != end) return fail("extra parameters");
    const std::uint16_t n = std::uint16_t(t & 0x7FF);
    p_.inputMask |= 1u << (kInTex0 + n);
    in.dest.bank = Bank::TexReg;
    in.dest.index = n;
    in.src[0].bank = Bank::Input;
    in.src[0].index = std::uint16_t(kInTex0 + n);
    in.sourceCount = 1;
    // texcoord becomes two movs: xyz saturated from the coordinates, then w set to 1 from an
    // immediate. So (1.5, -0.2, 0.3) becomes (1, 0, 0.3, 1); the second mov is pushed without
    // being counted.
    if (op == oTexCoord) {
      in.op = Op::Mov;
      in.dest.mask = 7;
      in.dest.saturate = true;
      emit(in);
      Instr w;
      w.op = Op::Mov;
      w.dest = in.dest;
      w.dest.mask = 8;
      w.dest.saturate = false;
      w.src[0].bank = Bank::Immediate;
      w.src[0].index = immediate(1, 1, 1, 1);
      w.sourceCount = 1;
      p_.code.push_back(w);
      return true;
    }
    if (op != oTex) return fail("unsupported texture instruction");
    in.op = Op::Tex;
    in.target = n;
    // An undeclared sampler N is taken as flat.
    if (p_.samplers[n] == TextureKind::None) p_.samplers[n] = TextureKind::Flat;
    // Plain reads mark usesDerivatives; texldl and texldd below do not.
    p_.usesDerivatives = true;
    emit(in);
    return true;
  }
  if (ver == 14) {
    // texcrd rN, tM / texld rN, src: sampler N.
    if (!dest(token, p, end, in.dest)) return false;
    if (!source(p, end, in.src[0])) return false;
    if (p != end) return fail("extra parameters");
    if (in.dest.bank != Bank::Temp) return fail("bad texture destination");
    if (in.src[0].bank != Bank::Input && in.src[0].bank != Bank::Temp) return fail("bad texture source");
    // Only the none, dz and dw modifiers are allowed on the coordinates.
    if (in.src[0].mod != SrcMod::None && in.src[0].mod != SrcMod::Dz && in.src[0].mod != SrcMod::Dw)
      return fail("bad texture source modifier");
    in.sourceCount = 1;
    if (op == oTexCoord) {
      in.op = Op::Mov;
      emit(in);
      return true;
    }
    if (op != oTex) return fail("unsupported texture instruction");
    in.op = Op::Tex;
    // texld in 1.4 reads the sampler with the destination register's number.
    in.target = in.dest.index;
    if (p_.samplers[in.dest.index] == TextureKind::None) p_.samplers[in.dest.index] = TextureKind::Flat;
    p_.usesDerivatives = true;
    emit(in);
    return true;
  }
  // Models 2 and 3: texld dst, coordinates, sampler (texldd: and the two gradients).
  if (op == oTexCoord) return fail("texcoord after model 1");
  in.op = Op::Tex;
  if (!dest(token, p, end, in.dest)) return false;
  Source coords, sampler;
  if (!source(p, end, coords) || !source(p, end, sampler)) return false;
  if (sampler.bank != Bank::Sampler) return fail("texture read without a sampler");
  if (coords.bank == Bank::Sampler || coords.bank == Bank::ConstInt || coords.bank == Bank::ConstBool ||
      coords.bank == Bank::Predicate)
    return fail("bad texture coordinates");
  in.src[0] = coords;
  in.sourceCount = 1;
  in.target = sampler.index;
  // In models 2 and 3, a sampler must have been declared before it is read.
  if (p_.samplers[sampler.index] == TextureKind::None) return fail("sampler read without a declaration");
  if (op == oTex) {
    // Control bits 16..23: 1 projects, 2 biases, and 0 is a plain read.
    const std::uint32_t control = (token >> 16) & 0xFF;
    if (control == 1) in.flags = kTexProject;
    else if (control == 2) in.flags = kTexBias;
    else if (control != 0) return fail("bad texture control");
    p_.usesDerivatives = true;
  } else if (op == oTexLdl) {
    in.flags = kTexLod;
  } else {
    in.flags = kTexGrad;
    // texldd reads its two gradient sources after the coordinates and the sampler.
    if (!source(p, end, in.src[1]) || !source(p, end, in.src[2])) return false;
    in.sourceCount = 3;
  }
  if (in.predicated) {
    if (!source(p, end, in.src[3]) || in.src[3].bank != Bank::Predicate) return fail("bad predicate");
    for (int i = 0; i < 4; ++i) in.predicateComponent[i] = in.src[3].swizzle[i];
    in.predicateNot = in.src[3].mod == SrcMod::Not;
  }
  if (p != end) return fail("extra parameters");
  if (in.dest.bank != Bank::Temp) return fail("bad texture destination");
  emit(in);
  return true;
}

}  // namespace

bool readShaderTokens(const std::uint32_t* tokens, std::size_t count, ShaderKind expected, Program& out,
                      std::string& error) {
  // out is reset first; on failure it keeps whatever was read before the error.
  out = Program{};
  error.clear();
  if (!tokens) {
    error = "no tokens";
    return false;
  }
  Reader r(tokens, count, out, error);
  return r.run(expected);
}

}  // namespace vexlor::platform::gpu::soft::shader
