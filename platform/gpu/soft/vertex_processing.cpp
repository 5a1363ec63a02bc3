/*
 * Builds a per-draw setup from device state and then runs every vertex of the draw through it in
 * place. prepareVertexProcessing reads the render states and viewport, multiplies world, view and
 * projection, derives the normal matrix, routes texture coordinates through routeTexCoords, and
 * moves the enabled user clip planes into clip space. processVertices uses only that setup and the
 * VertexInput, so prepareVertexProcessing must run first. planeDistance reads the same packed
 * planes, with plane numbers that match the bits of TransformedVertex::outside.
 */
#include "platform/gpu/soft/vertex_processing.h"

#include <algorithm>
#include <cmath>

namespace vexlor::platform::gpu::soft {

namespace {

// Row-vector product: a point p goes through (a b) as (p a) b, so the first argument is applied
// first; out must not alias a or b.
void multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
}

// The inverse of a 4 x 4 matrix in double; false when it has none.
bool invert(const float m[4][4], double out[4][4]) {
  // Gauss-Jordan elimination on the augmented matrix [m | I], done in double.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? double(m[r][c]) : (c - 4 == r ? 1.0 : 0.0);
  for (int col = 0; col < 4; ++col) {
    // Partial pivoting: the row with the largest magnitude in this column becomes the pivot, which
    // keeps the division below well conditioned.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // Written as !(x > 0) so that a NaN pivot fails as well as an exact zero.
    if (!(std::fabs(a[pivot][col]) > 0.0)) return false;
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
    const double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r) {
      // Rows that are already zero in this column need no elimination.
      if (r == col || a[r][col] == 0.0) continue;
      const double f = a[r][col];
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  // The left half is now the identity, so the right half holds m^-1.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = a[r][c + 4];
  return true;
}

// The inverse transpose of the upper 3 x 3, which carries normals the way the matrix
// carries surfaces (for row vectors: n' = n M^-T). A singular matrix keeps its own 3 x 3.
void normalMatrixOf(const float m[4][4], float out[3][3]) {
  // A, B and C are the cofactors of the first row; they give both the determinant and the first
  // row of the cofactor matrix.
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], i = m[2][2];
  const double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  // A zero or non-finite determinant copies the 3 x 3 unchanged. Example: a uniform scale of 2 has
  // det 8 and cofactor diagonal 4, so normals are scaled by 0.5; normalizeNormals restores their
  // unit length.
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) {
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 3; ++col) out[r][col] = m[r][col];
    return;
  }
  // (M^-1)^T is the cofactor matrix over the determinant.
  const double cof[3][3] = {{A, B, C},
                            {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                            {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out[r][col] = float(cof[r][col] / det);
}

float fogFactorAt(FogMode mode, float d, float start, float end, float density) {
  switch (mode) {
    case FogMode::Linear:
      // Linear fog is 1 at start and 0 at end. Example: start 10, end 110, d 60 gives (110 - 60) /
      // 100 = 0.5. Equal start and end return 1 instead of dividing by zero.
      return end == start ? 1.0f : std::clamp((end - d) / (end - start), 0.0f, 1.0f);
    // Example: density 0.01 at d 100 gives e^-1, about 0.37.
    case FogMode::Exp: return std::exp(-density * d);
    case FogMode::Exp2: return std::exp(-(density * d) * (density * d));
    default: return 1.0f;
  }
}

// The render state's min and max are applied first, then the device range 0 to kMaxPointSize.
// Example: s 100 with min 1 and max 256 stays 100, then becomes 64.
float clampPointSize(float s, float min, float max) {
  if (!(s >= min)) s = min;  // NaN too
  if (s > max) s = max;
  return std::clamp(s, 0.0f, kMaxPointSize);
}

}  // namespace

void routeTexCoords(const DeviceState& st, bool pretransformed, TexCoordRouting& routing,
                    TexCoordMaker* makers, int* makerCount) {
  using T = TextureStageState;
  routing = TexCoordRouting{};
  // Only stages before the first one whose ColorOp is Disable take part.
  int stages = 0;
  while (stages < kMaxTextureStages &&
         TextureOp(st.tss(stages, T::ColorOp)) != TextureOp::Disable)
    ++stages;
  // Sets read as they are keep their slots; the stages whose coordinates are made take
  // slots no such stage reads (there are as many slots as stages).
  bool taken[kMaxTextureCoordSets] = {};
  bool made[kMaxTextureStages] = {};
  for (int s = 0; s < stages; ++s) {
    const std::uint32_t tci = st.tss(s, T::TexCoordIndex);
    const std::uint32_t flags = st.tss(s, T::TextureTransformFlags);
    // The low 16 bits of TexCoordIndex select the vertex's coordinate set (wrapped into range);
    // the bits under kTssTciGenerationMask select a generation mode.
    const int set = int(tci & 0xFFFF) % kMaxTextureCoordSets;
    // The low byte of TextureTransformFlags is the number of components the stage's transform
    // keeps.
    const int count = int(flags & 0xFF);
    // A stage's coordinates are made when it generates them or transforms them with 1 to 4
    // components; pre-transformed draws never make any.
    made[s] = !pretransformed && ((tci & kTssTciGenerationMask) != 0 || (count >= 1 && count <= 4));
    routing.stage[s].slot = set;
    // Only stages that read their set unchanged reserve that slot in this pass.
    if (!made[s]) taken[set] = true;
    // A projected texture divides by its last kept component. Example: count 3 gives projectBy 2
    // and at least 3 interpolated components.
    if ((flags & kTtffProjected) && count >= 2 && count <= 4) {
      routing.stage[s].projectBy = count - 1;
      routing.components = std::max(routing.components, count);
    }
  }
  // The second pass gives made stages, in stage order, the lowest slots still free. Example: stage
  // 0 reads set 0 unchanged and stage 1 generates, so stage 1 gets slot 1.
  int n = 0;
  for (int s = 0; s < stages; ++s) {
    if (!made[s]) continue;
    int slot = 0;
    while (taken[slot]) ++slot;
    taken[slot] = true;
    routing.stage[s].slot = slot;
    // Without a makers array only the routing is filled in; the slots are still reserved.
    if (!makers) continue;
    TexCoordMaker& m = makers[n++];
    const std::uint32_t tci = st.tss(s, T::TexCoordIndex);
    const int count = int(st.tss(s, T::TextureTransformFlags) & 0xFF);
    m.generate = tci & kTssTciGenerationMask;
    m.set = int(tci & 0xFFFF) % kMaxTextureCoordSets;
    // Counts outside 1 to 4 mean no transform.
    m.count = count >= 1 && count <= 4 ? count : 0;
    std::copy(&st.textureTransforms[std::size_t(s)].m[0][0], &st.textureTransforms[std::size_t(s)].m[0][0] + 16,
              &m.matrix[0][0]);
    m.slot = slot;
    // A cube map or a projection reads a third (or fourth) component.
    if (m.generate != 0 || m.count >= 3) routing.components = std::max(routing.components, m.count ? m.count : 3);
  }
  if (makerCount) *makerCount = n;
}

void prepareVertexProcessing(const DeviceState& st, bool pretransformed, VertexProcessing& out) {
  using R = RenderState;
  out.pretransformed = pretransformed;
  out.fog = st.rs(R::FogEnable) != 0;
  out.vertexFog = FogMode(st.rs(R::FogVertexMode));
  out.tableFog = FogMode(st.rs(R::FogTableMode)) != FogMode::None;
  // Table fog takes priority: no per-vertex factor is computed.
  if (out.tableFog) out.vertexFog = FogMode::None;
  out.rangeFog = st.rs(R::RangeFogEnable) != 0;
  out.fogStart = st.rsFloat(R::FogStart);
  out.fogEnd = st.rsFloat(R::FogEnd);
  out.fogDensity = st.rsFloat(R::FogDensity);
  out.pointScale = st.rs(R::PointScaleEnable) != 0;
  out.pointSize = st.rsFloat(R::PointSize);
  out.pointMin = st.rsFloat(R::PointSizeMin);
  out.pointMax = st.rsFloat(R::PointSizeMax);
  out.pointA = st.rsFloat(R::PointScaleA);
  out.pointB = st.rsFloat(R::PointScaleB);
  out.pointC = st.rsFloat(R::PointScaleC);
  out.viewportX = float(st.viewport.x);
  out.viewportY = float(st.viewport.y);
  out.viewportW = float(st.viewport.width);
  out.viewportH = float(st.viewport.height);
  out.minZ = st.viewport.minZ;
  out.maxZ = st.viewport.maxZ;
  routeTexCoords(st, pretransformed, out.routing, out.makers, &out.makerCount);
  // Pre-transformed draws keep their screen positions. Lighting, makers and user planes are off,
  // and the matrices are not filled.
  if (pretransformed) {
    out.makerCount = 0;
    out.lighting = false;
    out.userPlanes = 0;
    return;
  }

  float viewProjection[4][4];
  // worldView = world * view and matrix = world * view * projection, applied in that order to row
  // vectors.
  multiply(st.world.m, st.view.m, out.worldView);
  multiply(out.worldView, st.projection.m, out.matrix);
  // View * projection is used only to carry the world-space clip planes.
  multiply(st.view.m, st.projection.m, viewProjection);
  normalMatrixOf(out.worldView, out.normalMatrix);

  out.lighting = st.rs(R::Lighting) != 0;
  out.normalizeNormals = st.rs(R::NormalizeNormals) != 0;
  if (out.lighting) prepareLighting(st, out.light);

  // generates is true when any maker generates coordinates; normals is true when a mode reads the
  // transformed normal.
  bool generates = false, normals = false;
  for (int i = 0; i < out.makerCount; ++i) {
    const std::uint32_t g = out.makers[i].generate;
    generates = generates || g != 0;
    normals = normals || g == kTssTciCameraSpaceNormal || g == kTssTciCameraSpaceReflectionVector ||
              g == kTssTciSphereMap;
  }
  out.needNormal = out.lighting || normals;
  // Eye-space coordinates feed lighting, fog depth, generated coordinates and point scaling. When
  // none of these needs them they stay zero.
  out.needEye = out.lighting || (out.fog && (out.tableFog || out.vertexFog != FogMode::None)) || generates ||
                out.pointScale;

  // World-space planes into clip space: for a world point p with clip position c = p VP,
  // P.p = c . (VP^-1 P).
  out.userPlanes = 0;
  const std::uint32_t enabled = st.rs(R::ClipPlaneEnable);
  double inverse[4][4];
  // If view * projection is singular, no user plane is kept at all.
  const bool invertible = invert(viewProjection, inverse);
  // Enabled planes are packed: the n-th enabled plane goes to planes[n] and its outside bit to
  // userPlaneBit[n].
  for (int i = 0; i < kMaxUserClipPlanes; ++i) {
    if (!(enabled & clipPlaneBit(i)) || !invertible) continue;
    const ClipPlane& p = st.clipPlanes[std::size_t(i)];
    float* q = out.planes[out.userPlanes];
    for (int r = 0; r < 4; ++r)
      q[r] = float(inverse[r][0] * p[0] + inverse[r][1] * p[1] + inverse[r][2] * p[2] + inverse[r][3] * p[3]);
    out.userPlaneBit[out.userPlanes] = clipPlaneBit(i);
    ++out.userPlanes;
  }
}

float planeDistance(const VertexProcessing& vp, const TransformedVertex& v, int plane) {
  const float* c = v.clip;
  // Near is z >= 0 and far is z <= w, so their distances are z and w - z.
  if (plane == 6) return c[2];
  if (plane == 7) return c[3] - c[2];
  // User plane bits in order: the n-th enabled plane is planes[n].
  for (int i = 0; i < vp.userPlanes; ++i)
    if (vp.userPlaneBit[i] == (1u << plane)) {
      const float* q = vp.planes[i];
      return c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3];
    }
  // A user plane that is not enabled reports 0.
  return 0.0f;
}

void processVertices(const VertexProcessing& vp, const VertexInput& in, TransformedVertex* vertices,
                     std::uint32_t count) {
  if (vp.pretransformed) {
    for (std::uint32_t i = 0; i < count; ++i) {
      TransformedVertex& v = vertices[i];
      // Pre-transformed vertices carry their fog factor in the specular alpha; table fog
      // works from the eye depth the caller divided by.
      v.fog = vp.tableFog ? 1.0f / v.pos[3] : float(v.specular >> 24) / 255.0f;
      // A negative size from fetch means the vertex carried none, so the render state's PointSize
      // is used.
      v.pointSize = clampPointSize(v.pointSize >= 0.0f ? v.pointSize : vp.pointSize, vp.pointMin, vp.pointMax);
    }
    return;
  }
  const auto& m = vp.matrix;
  const auto& wv = vp.worldView;
  const auto& nm = vp.normalMatrix;
  // Where lighting takes its material colours from is resolved once per draw, from whether the
  // vertices carry diffuse and specular.
  const MaterialSources sources = resolveSources(vp.light, in.hasDiffuse, in.hasSpecular);
  for (std::uint32_t i = 0; i < count; ++i) {
    TransformedVertex& v = vertices[i];
    const float x = v.pos[0], y = v.pos[1], z = v.pos[2], w = v.pos[3];
    float* c = v.clip;
    // The position as a row vector times world * view * projection.
    c[0] = x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0];
    c[1] = x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1];
    c[2] = x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2];
    c[3] = x * m[0][3] + y * m[1][3] + z * m[2][3] + w * m[3][3];
    std::uint32_t outside = 0;
    if (c[2] < 0.0f) outside |= kOutsideNear;
    if (c[2] > c[3]) outside |= kOutsideFar;
    for (int p = 0; p < vp.userPlanes; ++p) {
      const float* q = vp.planes[p];
      if (c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3] < 0.0f) outside |= vp.userPlaneBit[p];
    }
    // NaN positions fail every comparison; they must not pass as inside.
    if (!(c[3] == c[3]) || !(c[2] == c[2])) outside |= kOutsideNear;
    v.outside = outside;

    // Zeroed so that stages reading eye or normal when these were not needed get zeros rather than
    // garbage.
    float eye[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    if (vp.needEye) {
      eye[0] = x * wv[0][0] + y * wv[1][0] + z * wv[2][0] + w * wv[3][0];
      eye[1] = x * wv[0][1] + y * wv[1][1] + z * wv[2][1] + w * wv[3][1];
      eye[2] = x * wv[0][2] + y * wv[1][2] + z * wv[2][2] + w * wv[3][2];
    }
    if (vp.needNormal) {
      const float nx = v.normal[0], ny = v.normal[1], nz = v.normal[2];
      normal[0] = nx * nm[0][0] + ny * nm[1][0] + nz * nm[2][0];
      normal[1] = nx * nm[0][1] + ny * nm[1][1] + nz * nm[2][1];
      normal[2] = nx * nm[0][2] + ny * nm[1][2] + nz * nm[2][2];
      if (vp.normalizeNormals) {
        const float l = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (l > 0.0f) {
          normal[0] /= l;
          normal[1] /= l;
          normal[2] /= l;
        }
      }
    }
    // Lighting replaces the fetched diffuse and specular colours.
    if (vp.lighting) lightVertex(vp.light, sources, eye, normal, v.diffuse, v.specular);

    if (!vp.fog) {
      v.fog = 1.0f;
    } else if (vp.tableFog) {
      v.fog = eye[2];  // the pixel pipeline works the factor out from the eye depth
    } else if (vp.vertexFog != FogMode::None) {
      const float d = vp.rangeFog ? std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]) : eye[2];
      v.fog = fogFactorAt(vp.vertexFog, d, vp.fogStart, vp.fogEnd, vp.fogDensity);
    } else {
      // Fog is on but no mode is set, so the specular alpha serves as the factor. Example: alpha
      // 0x80 gives 128 / 255, about 0.50.
      v.fog = float(v.specular >> 24) / 255.0f;
    }

    if (vp.makerCount) {
      float made[kMaxTextureStages][4];
      for (int k = 0; k < vp.makerCount; ++k) {
        const TexCoordMaker& mk = vp.makers[k];
        float t[4];
        switch (mk.generate) {
          case kTssTciCameraSpaceNormal:
            t[0] = normal[0], t[1] = normal[1], t[2] = normal[2], t[3] = 1.0f;
            break;
          case kTssTciCameraSpacePosition:
            t[0] = eye[0], t[1] = eye[1], t[2] = eye[2], t[3] = 1.0f;
            break;
          case kTssTciCameraSpaceReflectionVector:
          case kTssTciSphereMap: {
            // The direction from the eye to the vertex (a distant viewer looks along +z)
            // mirrored in the normal: R = E - 2 (N.E) N.
            float e[3] = {0.0f, 0.0f, 1.0f};
            if (mk.generate == kTssTciCameraSpaceReflectionVector && vp.light.localViewer) {
              const float l = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
              if (l > 0.0f) e[0] = eye[0] / l, e[1] = eye[1] / l, e[2] = eye[2] / l;
            }
            float n[3] = {normal[0], normal[1], normal[2]};
            if (mk.generate == kTssTciSphereMap) {
              // Sphere maps take the unit normal as a distant viewer sees it: the map's
              // centre faces the camera, its rim lies edge-on.
              const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
              if (l > 0.0f) n[0] /= l, n[1] /= l, n[2] /= l;
              // Example: normal (0, 0, 1) maps to (0.5, 0.5) and normal (1, 0, 0) maps to (1,
              // 0.5).
              t[0] = n[0] * 0.5f + 0.5f, t[1] = -n[1] * 0.5f + 0.5f, t[2] = 0.0f, t[3] = 1.0f;
              break;
            }
            // Example: n (0, 0, -1) facing the viewer with e (0, 0, 1) gives ne -2 and t (0, 0,
            // -1), reflected straight back.
            const float ne = 2.0f * (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]);
            t[0] = e[0] - ne * n[0], t[1] = e[1] - ne * n[1], t[2] = e[2] - ne * n[2], t[3] = 1.0f;
            break;
          }
          default: {
            // The vertex's set, padded as a transform wants it: its components, then 1,
            // then 0 (so a 2D coordinate's translation sits in the third row).
            const float* src = v.tex[mk.set];
            const int n = in.texComponents[mk.set];
            // Example: a two-component set (u, v) becomes (u, v, 1, 0).
            for (int j = 0; j < 4; ++j) t[j] = j < n ? src[j] : j == n ? 1.0f : 0.0f;
            break;
          }
        }
        float* o = made[k];
        // A transform keeps its first count components and zeroes the rest; without a transform t
        // passes unchanged.
        if (mk.count) {
          const auto& tm = mk.matrix;
          for (int j = 0; j < 4; ++j)
            o[j] = j < mk.count ? t[0] * tm[0][j] + t[1] * tm[1][j] + t[2] * tm[2][j] + t[3] * tm[3][j] : 0.0f;
        } else {
          for (int j = 0; j < 4; ++j) o[j] = t[j];
        }
      }
      // Written after all are made: a maker may read a set another one's slot replaces.
      for (int k = 0; k < vp.makerCount; ++k)
        for (int j = 0; j < 4; ++j) v.tex[vp.makers[k].slot][j] = made[k][j];
    }

    float size = v.pointSize >= 0.0f ? v.pointSize : vp.pointSize;
    if (vp.pointScale) {
      const float d = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
      const float den = vp.pointA + vp.pointB * d + vp.pointC * d * d;
      // Scaled size is H * size * sqrt(1 / (A + B d + C d^2)). Example: H 480, size 0.1, A 0, B 0,
      // C 1, d 10 gives 480 * 0.1 * 0.1 = 4.8.
      size = vp.viewportH * size * std::sqrt(1.0f / den);
      // A zero or negative denominator yields inf or NaN, which becomes the render state's
      // maximum.
      if (!std::isfinite(size)) size = vp.pointMax;
    }
    v.pointSize = clampPointSize(size, vp.pointMin, vp.pointMax);

    // Only vertices inside every plane are projected; the others keep their clip-space position
    // for clipping.
    if (outside == 0) projectVertex(vp, v);
  }
}

}  // namespace vexlor::platform::gpu::soft
