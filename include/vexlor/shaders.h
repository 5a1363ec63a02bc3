// Vertex and pixel shaders for the meshes of objects: assembled from shader assembly files
// into two tables of 31 slots each, numbered 0 to 30. A vertex shader slot also keeps the
// vertex declaration a program builds element by element; vertex shader constants are
// written straight into the device's constant registers.
//
// Errors: 7701 shader number outside 0..30, 7702 element count below 1, 7703 the shader or
// declaration could not be made, 7704 element outside the declaration, 7705 usage above
// 13, 7707 the file could not be assembled, 7708 the vertex shader slot has no
// declaration; the object commands' 7006 and 7008, the vector commands' 7801.
#pragma once

namespace vexlor {

// A declaration of `elements` elements (each stream 0, type one float, usage position until
// set), replacing the slot's own.
void CreateVertexShaderDeclaration(int shader, int elements);
// Element 1..elements: its usage (0 position ... 13 sample) and type (0 one float ... 16
// four halves); it starts where the elements before it end, as they are typed now, so set
// elements in order.
void SetVertexShaderStreamElement(int shader, int element, int usage, int type);
// Assembles the file (vs.1.1 to vs_3_0) into the slot, with the slot's declaration.
void CreateVertexShaderFromFile(int shader, const char* file);
void DeleteVertexShader(int shader);
// Constant register `reg` from a 4-vector, or four registers from `reg` on from the rows of
// a matrix, in order. The shader number is only checked.
void SetVertexShaderVector(int shader, int reg, int vector);
void SetVertexShaderMatrix(int shader, int reg, int matrix);
// Every mesh of the object draws with the slot's shader and declaration, or stops.
void SetVertexShaderOn(int object, int shader);
void SetVertexShaderOff(int object);
// Assembles the file (ps.1.1 to ps_3_0) into the slot.
void CreatePixelShaderFromFile(int shader, const char* file);
void DeletePixelShader(int shader);
void SetPixelShaderOn(int object, int shader);
void SetPixelShaderOff(int object);

}  // namespace vexlor
