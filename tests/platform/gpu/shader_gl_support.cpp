/*
 * Draws a ShaderScene twice so pictures can be compared: once with OpenGL, after turning the
 * shader assembly into GLSL 1.20 through MojoShader, and once with the device's own shaders.
 * translate collects the GLSL and the names of its uniforms, attributes and samplers, which
 * renderShaderSceneOnGl later binds to the scene's constant registers, vertex fields and texture
 * unit. compile builds one GL stage. Both draw functions can repeat the frame to time it, and they
 * read back 0xAARRGGBB pixels top row first. shaderSphere builds the triangle lists the tests
 * draw.
 */
#include "tests/platform/gpu/shader_gl_support.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <mojoshader/mojoshader.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "support/gl_reference.h"

namespace vexlor::platform::gpu::testing {

// Offsets follow ShaderVertex: position 0, normal 12, colour 24, texture coordinates 28, all in
// stream 0, for a 36-byte vertex.
const VertexElement kShaderVertexDecl[5] = {
    {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
    {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
    {0, 24, DeclType::Color, 0, DeclUsage::Color, 0},
    {0, 28, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
    kDeclEnd,
};

namespace {

// One stage's GLSL and the names GL code must look up to feed it: each uniform name paired with
// its constant register, each attribute with its usage, and each sampler with its unit.
struct Translated {
  std::string glsl;
  std::vector<std::pair<std::string, int>> uniforms;  // array element name -> register
  std::vector<std::pair<std::string, DeclUsage>> attributes;
  std::vector<std::pair<std::string, int>> samplers;
};

// Assembles the text to tokens and has MojoShader write GLSL 1.20 for entry point main; on failure
// sets error to MojoShader's first message, or "no GLSL" when it gave no result, and returns
// false.
bool translate(const std::string& text, Translated& out, std::string& error) {
  std::vector<std::uint32_t> tokens;
  if (!assembleShader(text.data(), text.size(), tokens, error)) return false;
  // The size is in bytes, four per 32-bit token.
  const MOJOSHADER_parseData* pd =
      MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main", reinterpret_cast<const unsigned char*>(tokens.data()),
                       unsigned(tokens.size() * 4), nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
  if (!pd || pd->error_count) {
    error = pd && pd->error_count ? pd->errors[0].error : "no GLSL";
    MOJOSHADER_freeParseData(pd);
    return false;
  }
  out.glsl = pd->output;
  // MojoShader gathers float constants into one vec4 array per stage, named by stage type.
  const char* prefix = pd->shader_type == MOJOSHADER_TYPE_VERTEX ? "vs_uniforms_vec4" : "ps_uniforms_vec4";
  int element = 0;
  // element counts across every float uniform, so each array slot pairs with a register. Example:
  // an array of 4 at register 0 then one at register 8 gives slots 0..3 for registers 0..3 and
  // slot 4 for register 8.
  for (int i = 0; i < pd->uniform_count; ++i) {
    const MOJOSHADER_uniform& u = pd->uniforms[i];
    if (u.type != MOJOSHADER_UNIFORM_FLOAT) continue;
    const int count = u.array_count > 0 ? u.array_count : 1;
    for (int k = 0; k < count; ++k)
      out.uniforms.push_back({std::string(prefix) + "[" + std::to_string(element++) + "]", u.index + k});
  }
  for (int i = 0; i < pd->attribute_count; ++i)
    out.attributes.push_back({pd->attributes[i].name, DeclUsage(pd->attributes[i].usage)});
  for (int i = 0; i < pd->sampler_count; ++i) out.samplers.push_back({pd->samplers[i].name, pd->samplers[i].index});
  MOJOSHADER_freeParseData(pd);
  return true;
}

// Returns the shader object, or 0 with the info log and the full source in error.
GLuint compile(GLenum kind, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("GLSL: ") + log + "\n" + source;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool renderShaderSceneOnGl(const ShaderScene& scene, reference::Picture& out, std::string& error, int frames,
                           double* frameSeconds) {
  // The shared GL context must exist before any GL call.
  if (!reference::GlReference::shared(error)) return false;
  Translated vs, ps;
  if (!translate(scene.vertexShader, vs, error)) return false;
  // With GLSL given for the pixel stage, the assembly is not translated; the names set next must
  // match what that GLSL declares, with slot i fed from pixel constant i.
  if (scene.pixelGlsl.empty() && !translate(scene.pixelShader, ps, error)) return false;
  if (!scene.pixelGlsl.empty()) {
    ps.glsl = scene.pixelGlsl;
    ps.samplers = {{"ps_s0", 0}};
    for (std::size_t i = 0; i < scene.pixelConstants.size(); ++i)
      ps.uniforms.push_back({"ps_uniforms_vec4[" + std::to_string(i) + "]", int(i)});
  }
  // The device's picture from GL's: mirrored in y, moved half a pixel right and down.
  const std::size_t close = vs.glsl.rfind('}');
  vs.glsl.insert(close, "\tgl_Position.y = -gl_Position.y;\n\tgl_Position.xy += vec2(" +
                            std::to_string(1.0 / scene.width) + ", " + std::to_string(1.0 / scene.height) +
                            ") * gl_Position.w;\n");
  GLuint v = compile(GL_VERTEX_SHADER, vs.glsl, error);
  if (!v) return false;
  GLuint f = compile(GL_FRAGMENT_SHADER, ps.glsl, error);
  if (!f) return false;
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  // The compatibility profile draws nothing unless attribute 0 is fed: the position takes it.
  for (const auto& [name, usage] : vs.attributes)
    if (usage == DeclUsage::Position) glBindAttribLocation(program, 0, name.c_str());
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("link: ") + log;
    return false;
  }

  // The target is a renderbuffer of the scene's size, bound once and kept for every frame.
  GLuint fbo = 0, color = 0, texture = 0, buffer = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, scene.width, scene.height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glViewport(0, 0, scene.width, scene.height);
  // Waits for earlier GL work, so the timer starts with nothing pending.
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  // Each frame repeats state, clear, uploads, draw and readback, so the time covers the texture
  // and vertex uploads too.
  for (int frame = 0; frame < frames; ++frame) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_DITHER);
  // Splits 0xAARRGGBB into GL's 0..1 red, green, blue, alpha; 0xFF000000 gives 0, 0, 0, 1.
  const float c[4] = {float((scene.clear >> 16) & 255) / 255.0f, float((scene.clear >> 8) & 255) / 255.0f,
                      float(scene.clear & 255) / 255.0f, float(scene.clear >> 24) / 255.0f};
  glClearColor(c[0], c[1], c[2], c[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  // Mirroring y reverses winding, so triangles counter-clockwise on the device are clockwise in
  // GL, which are the back faces culled when GL's front is CCW.
  if (scene.cullCcw) {
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glUseProgram(program);
  // Only registers the scene supplies are set; a uniform mapped past them is left alone.
  for (const auto& [name, reg] : vs.uniforms)
    if (std::size_t(reg) < scene.vertexConstants.size())
      glUniform4fv(glGetUniformLocation(program, name.c_str()), 1, scene.vertexConstants[std::size_t(reg)].data());
  for (const auto& [name, reg] : ps.uniforms)
    if (std::size_t(reg) < scene.pixelConstants.size())
      glUniform4fv(glGetUniformLocation(program, name.c_str()), 1, scene.pixelConstants[std::size_t(reg)].data());
  if (!scene.texture.empty()) {
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);  // the fixed-function reference leaves its sampler objects bound
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // BGRA with 8_8_8_8_REV places blue in the low byte and alpha in the high, so each 0xAARRGGBB
    // word is read as it is stored.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scene.textureWidth, scene.textureHeight, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, scene.texture.data());
    const GLint filter = scene.linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The sampler names get their units only when a texture is bound.
    for (const auto& [name, unit] : ps.samplers) glUniform1i(glGetUniformLocation(program, name.c_str()), unit);
  }
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene.vertices.size() * sizeof(ShaderVertex)), scene.vertices.data(),
               GL_STATIC_DRAW);
  std::vector<GLint> enabled;
  for (const auto& [name, usage] : vs.attributes) {
    const GLint at = glGetAttribLocation(program, name.c_str());
    // An attribute the linker dropped has no location and is skipped.
    if (at < 0) continue;
    const GLsizei stride = sizeof(ShaderVertex);
    switch (usage) {
      case DeclUsage::Position:
        glVertexAttribPointer(GLuint(at), 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShaderVertex, position)));
        break;
      case DeclUsage::Normal:
        glVertexAttribPointer(GLuint(at), 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShaderVertex, normal)));
        break;
      case DeclUsage::Color:
        // GL_BGRA as the size reads the four colour bytes in B, G, R, A order, so the stored
        // 0xAARRGGBB word is taken unchanged, normalized to 0..1.
        glVertexAttribPointer(GLuint(at), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ShaderVertex, color)));
        break;
      // Any other usage, texture coordinates included, is fed the uv pair.
      default:
        glVertexAttribPointer(GLuint(at), 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ShaderVertex, uv)));
        break;
    }
    glEnableVertexAttribArray(GLuint(at));
    enabled.push_back(at);
  }
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(scene.vertices.size()));
  out.width = scene.width;
  out.height = scene.height;
  out.pixels.assign(std::size_t(scene.width) * std::size_t(scene.height), 0);
  // GL returns its bottom row first, and with y mirrored that row holds the device's top row.
  glReadPixels(0, 0, scene.width, scene.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.pixels.data());
  for (GLint at : enabled) glDisableVertexAttribArray(GLuint(at));
  glDeleteBuffers(1, &buffer);
  if (texture) glDeleteTextures(1, &texture);
  texture = 0;
  }
  if (frameSeconds)
    *frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  // The error flag is read before the cleanup calls, so only drawing errors are reported, and the
  // cleanup still runs before returning.
  const GLenum glError = glGetError();
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &color);
  glDeleteFramebuffers(1, &fbo);
  glDeleteProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  if (glError != GL_NO_ERROR) {
    error = "GL error " + std::to_string(glError);
    return false;
  }
  return true;
}

bool renderShaderSceneOnDevice(Device& d, const ShaderScene& scene, reference::Picture& out, std::string& error,
                               int frames, double* frameSeconds) {
  // Records which step failed, for the messages in error.
  auto made = [&](Result r, const char* what) {
    if (r != kOk) error = std::string(what) + " failed";
    return r == kOk;
  };
  std::vector<std::uint32_t> tokens;
  if (!assembleShader(scene.vertexShader.data(), scene.vertexShader.size(), tokens, error)) return false;
  Shader* vs = nullptr;
  if (!made(d.createVertexShader(tokens.data(), tokens.size(), &vs), "vertex shader")) return false;
  Ref<Shader> vertex = Ref<Shader>::adopt(vs);
  if (!assembleShader(scene.pixelShader.data(), scene.pixelShader.size(), tokens, error)) return false;
  Shader* ps = nullptr;
  if (!made(d.createPixelShader(tokens.data(), tokens.size(), &ps), "pixel shader")) return false;
  Ref<Shader> pixel = Ref<Shader>::adopt(ps);
  VertexDeclaration* decl = nullptr;
  if (!made(d.createVertexDeclaration(kShaderVertexDecl, &decl), "declaration")) return false;
  Ref<VertexDeclaration> declaration = Ref<VertexDeclaration>::adopt(decl);
  Ref<Texture> texture;
  if (!scene.texture.empty()) {
    Texture* t = nullptr;
    // One level in the managed pool, so the texture can be locked and filled.
    if (!made(d.createTexture(std::uint32_t(scene.textureWidth), std::uint32_t(scene.textureHeight), 1, 0,
                              Format::A8R8G8B8, Pool::Managed, &t),
              "texture"))
      return false;
    texture = Ref<Texture>::adopt(t);
    LockedRect lr;
    texture->lockRect(0, lr, nullptr, 0);
    // Rows are copied one at a time because the lock's pitch may be wider than width × 4 bytes.
    for (int y = 0; y < scene.textureHeight; ++y)
      std::memcpy(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch,
                  scene.texture.data() + std::size_t(y) * std::size_t(scene.textureWidth), std::size_t(scene.textureWidth) * 4);
    texture->unlockRect(0);
    const TextureFilter filter = scene.linear ? TextureFilter::Linear : TextureFilter::Point;
    d.setSamplerState(0, SamplerState::MagFilter, std::uint32_t(filter));
    d.setSamplerState(0, SamplerState::MinFilter, std::uint32_t(filter));
    // A single level needs no mip filtering.
    d.setSamplerState(0, SamplerState::MipFilter, std::uint32_t(TextureFilter::None));
  }
  const auto start = std::chrono::steady_clock::now();
  Result r = kOk;
  // The loop ends at the first failed draw, and that result is returned.
  for (int frame = 0; frame < frames && r == kOk; ++frame) {
  d.setTexture(0, texture.get());
  d.setRenderState(RenderState::CullMode, std::uint32_t(scene.cullCcw ? Cull::Ccw : Cull::None));
  d.setRenderState(RenderState::ZEnable, 0);
  d.setRenderState(RenderState::Lighting, 0);
  d.clear(0, nullptr, kClearTarget, scene.clear, 1.0f, 0);
  for (std::size_t i = 0; i < scene.vertexConstants.size(); ++i)
    d.setVertexShaderConstantF(std::uint32_t(i), scene.vertexConstants[i].data(), 1);
  for (std::size_t i = 0; i < scene.pixelConstants.size(); ++i)
    d.setPixelShaderConstantF(std::uint32_t(i), scene.pixelConstants[i].data(), 1);
  d.setVertexDeclaration(declaration.get());
  d.setVertexShader(vertex.get());
  d.setPixelShader(pixel.get());
  d.beginScene();
  // One primitive per three vertices; any leftover vertices are not drawn.
  r = d.drawPrimitiveUP(PrimitiveType::TriangleList, std::uint32_t(scene.vertices.size() / 3),
                                     scene.vertices.data(), sizeof(ShaderVertex));
  d.endScene();
  // Shaders and the texture are unbound after each frame, so nothing stays bound to the device
  // once the call returns.
  d.setVertexShader(nullptr);
  d.setPixelShader(nullptr);
  d.setTexture(0, nullptr);
  // Read back as GL's frames are, so both sides time the same work.
  Surface* back = nullptr;
  d.getBackBuffer(0, 0, &back);
  Ref<Surface> target = Ref<Surface>::adopt(back);
  out.width = int(target->width());
  out.height = int(target->height());
  out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
  // Each row is copied from the back buffer's row start, packing the picture to width pixels per
  // row.
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(out.width), target->row(std::uint32_t(y)),
                std::size_t(out.width) * 4);
  }
  if (frameSeconds)
    *frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
  return made(r, "draw");
}

// theta runs 0..π from top to bottom (y = cos theta) and phi once round. Each stack-and-slice cell
// gives two triangles, a, b, c and b, e, c, so the list holds stacks × slices × 6 vertices, 1152
// for 12 by 16. Slice == slices repeats slice 0's position with u = 1, closing the seam. At the
// poles sin theta is 0, so one triangle of each cell in the first and last stacks has two equal
// corners and covers no area.
std::vector<ShaderVertex> shaderSphere(float radius, int stacks, int slices) {
  constexpr float kPi = std::numbers::pi_v<float>;
  auto point = [&](int stack, int slice) {
    const float theta = kPi * float(stack) / float(stacks), phi = 2 * kPi * float(slice) / float(slices);
    const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    ShaderVertex v{};
    for (int k = 0; k < 3; ++k) {
      v.position[k] = radius * n[k];
      v.normal[k] = n[k];
    }
    // Colour runs from red at the top to green at the bottom, with blue fixed at 0x40; stack 6 of
    // 12 gives g = lround(127.5) = 128, so 0xFF7F8040.
    const std::uint32_t g = std::uint32_t(std::lround(255.0f * float(stack) / float(stacks)));
    v.color = 0xFF000000u | (255 - g) << 16 | g << 8 | 0x40;
    v.uv[0] = float(slice) / float(slices);
    v.uv[1] = float(stack) / float(stacks);
    return v;
  };
  std::vector<ShaderVertex> out;
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const ShaderVertex a = point(i, j), b = point(i, j + 1), c = point(i + 1, j), e = point(i + 1, j + 1);
      out.insert(out.end(), {a, b, c, b, e, c});
    }
  return out;
}

}  // namespace vexlor::platform::gpu::testing
