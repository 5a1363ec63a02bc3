// The compile helper of the SPIR-V front end: high-level shader text through the compiler's
// high-level front end, then the optimizer's legalization, which inlines calls and turns
// locals into values, the form the reader takes.
#include <mutex>

// The library is built with its high-level front end; its header shows that front end's
// calls only when told so.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/optimizer.hpp>

#include "platform/gpu/soft/shader/spirv_reader.h"

namespace vexlor::platform::gpu::soft::shader {

bool compileHlsl(const std::string& text, const std::string& entry, const std::string& profile,
                 std::vector<std::uint32_t>& spirv, std::string& errors) {
  spirv.clear();
  errors.clear();
  static const char* const known[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_3_0", "ps_2_0", "ps_2_a",
                                      "ps_2_b", "ps_3_0"};
  bool ok = false;
  for (const char* k : known) ok = ok || profile == k;
  if (!ok) {
    errors = "unknown profile: " + profile;
    return false;
  }
  if (entry.empty()) {
    errors = "no entry function";
    return false;
  }
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
  const EShLanguage stage = profile[0] == 'v' ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(stage);
  const char* source = text.c_str();
  const int length = int(text.size());
  shader.setStringsWithLengths(&source, &length, 1);
  shader.setEntryPoint(entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Semantics stay on the inputs and outputs: the reader binds by them.
  shader.setEnvTargetHlslFunctionality1();
  const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslDX9Compatible);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    errors = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    errors = program.getInfoLog();
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = true;
  options.validate = false;
  std::vector<unsigned int> raw;
  spv::SpvBuildLogger logger;
  glslang::GlslangToSpv(*program.getIntermediate(stage), raw, &logger, &options);
  if (raw.empty()) {
    errors = logger.getAllMessages();
    return false;
  }
  spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
  std::string optimizerMessages;
  optimizer.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* m) {
    optimizerMessages += m;
    optimizerMessages += '\n';
  });
  optimizer.RegisterLegalizationPasses();
  optimizer.RegisterPerformancePasses();
  std::vector<std::uint32_t> out;
  if (!optimizer.Run(raw.data(), raw.size(), &out)) {
    errors = optimizerMessages.empty() ? "the optimizer refused the shader" : optimizerMessages;
    return false;
  }
  spirv = std::move(out);
  return true;
}

}  // namespace vexlor::platform::gpu::soft::shader
