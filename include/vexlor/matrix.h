// Matrices: numbered tiled ground grids. A grid of width x depth world units is cut into
// tiles across x down; each grid point has a height and a normal, each tile a cell of the
// grid's texture (an image cut into across x down cells, numbered from 1 row by row). The
// grid lies in the world x-z plane from (0, 0, 0) to (width, 0, depth) with heights along
// +y, and is drawn in every camera pass: in wireframe until a texture is prepared.
//
// Heights, normals and cells are stored at once and reach the picture at UpdateMatrix,
// PrepareMatrixTexture or PositionMatrix (the shifts apply at once). Grids stay as they
// are across SetDisplayMode.
//
// Matrix numbers run from 1 to 22000000. Errors: 7010 bad number, 7013 missing (the
// placement commands marked [placement] give 7006 and 7008 instead), 7009 exists, 7011
// width or depth not positive, 7012 tile count not positive, 7015 creation failed, 7016
// tile out of range, 7017 grid position out of range, 501 / 502 bad or missing image, 7801
// missing vector. Queries that fail return 0. Angles are degrees, scales percentages.
#pragma once

namespace vexlor {

// ---- Making and shaping -------------------------------------------------------------------

// A flat grid; width and depth are truncated to whole units. The camera frames it while
// auto-framing is on.
void MakeMatrix(int matrix, float width, float depth, int tilesAcross, int tilesDown);
void DeleteMatrix(int matrix);
// Every point's height and every tile's cell (1 to the cell count).
void FillMatrix(int matrix, float height, int tile);
// Every point's height a random whole number from 0 to maximum - 1 (the engine's seeded
// generator: Randomize makes it repeatable).
void RandomizeMatrix(int matrix, int maximum);
// x from 0 to tiles across, z from 0 to tiles down.
void SetMatrixHeight(int matrix, int x, int z, float height);
float GetMatrixHeight(int matrix, int x, int z);
void SetMatrixNormal(int matrix, int x, int z, float nx, float ny, float nz);
// The cell of tile (x, z): x below tiles across, z below tiles down.
void SetMatrixTile(int matrix, int x, int z, int tile);
// The image becomes the grid's texture, cut into across x down cells; every tile shows
// cell 1 and the grid leaves wireframe. Image sides are stretched up to powers of two.
// Nothing happens when across or down is 0.
void PrepareMatrixTexture(int matrix, int image, int across, int down);
// Gives the picture the heights, normals and cells set since the last update.
void UpdateMatrix(int matrix);
// Moves heights, normals and cells one grid row or column on, the last one wrapping round
// to the first: Up towards +z, Down towards -z, Right towards +x, Left towards -x.
void ShiftMatrixUp(int matrix);
void ShiftMatrixDown(int matrix);
void ShiftMatrixLeft(int matrix);
void ShiftMatrixRight(int matrix);

// ---- How it is drawn ------------------------------------------------------------------------

// Each flag is on when the argument is 1; filter: 0 none, 1 point, 2 linear.
void SetMatrix(int matrix, int wireframe, int transparency, int cull, int filter, int light, int fog,
               int ambient);
void SetMatrixWireframeOn(int matrix);
void SetMatrixWireframeOff(int matrix);
// Drawn blended over the scene, after the objects. Modes: 0 one / inverse source colour,
// 1 destination colour / source colour, 2 source colour / one, 3 source alpha / source
// alpha, 4 source colour / destination colour.
void GhostMatrixOn(int matrix);
void GhostMatrixOn(int matrix, int mode);
void GhostMatrixOff(int matrix);
// 1: drawn after the objects.
void SetMatrixPriority(int matrix, int flag);
// Address 0 wrap, 1 mirror, 2 clamp, with the mip filter (0 none, 1 point, 2 linear);
// other addresses change nothing.
void SetMatrixTexture(int matrix, int address, int mipFilter);
// Texture coordinates pulled in from each cell's edges.
void SetMatrixTrim(int matrix, float u, float v);

// ---- Queries ----------------------------------------------------------------------------------

// The height of the ground under grid-relative (x, z), on the triangle of its tile that
// holds the point; off the grid the heights of the nearest edge. The grid's placement
// is left out.
float GetGroundHeight(int matrix, float x, float z);
int MatrixExist(int matrix);           // 1 or 0; only a bad number is an error
int MatrixTileCount(int matrix);       // cells of the texture: across x down
int MatrixTilesExist(int matrix);      // 1 when a texture is prepared
int MatrixWireframeState(int matrix);  // 1 in wireframe

// ---- Placement ---------------------------------------------------------------------------------

void PositionMatrix(int matrix, float x, float y, float z);
void PositionMatrixToVector(int matrix, int vector);
// Writes the grid's position into the 3-vector.
void SetVectorToMatrixPosition(int matrix, int vector);
float MatrixPositionX(int matrix);
float MatrixPositionY(int matrix);
float MatrixPositionZ(int matrix);
void SetMatrixScale(int matrix, float x, float y, float z);  // [placement]
// [placement] A new grid has rotation 90, 0, 0, which lays it flat.
void SetMatrixRotation(int matrix, float x, float y, float z);
void SetMatrixRotationX(int matrix, float angle);  // [placement]
void SetMatrixRotationY(int matrix, float angle);  // [placement]
void SetMatrixRotationZ(int matrix, float angle);  // [placement]
void PointMatrix(int matrix, float x, float y, float z);  // [placement]
// [placement] Along the grid's own axes: look, right and up.
void MoveMatrix(int matrix, float distance);
void MoveMatrixLeft(int matrix, float distance);
void MoveMatrixRight(int matrix, float distance);
void MoveMatrixUp(int matrix, float distance);
void MoveMatrixDown(int matrix, float distance);
// [placement] Free rotation by yaw, pitch and roll, starting from the rotation set last.
void TurnMatrixLeft(int matrix, float angle);
void TurnMatrixRight(int matrix, float angle);
void PitchMatrixUp(int matrix, float angle);
void PitchMatrixDown(int matrix, float angle);
void RollMatrixLeft(int matrix, float angle);
void RollMatrixRight(int matrix, float angle);
// [placement] The rotation angles (pitch, yaw and roll while rotating freely).
float MatrixAngleX(int matrix);
float MatrixAngleY(int matrix);
float MatrixAngleZ(int matrix);

}  // namespace vexlor
