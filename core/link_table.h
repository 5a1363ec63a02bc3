// The link fillers: each module defines its own (in its folder) and fills its slot of the
// link table with every entry it offers, the routines it lends other modules included.
// The module table (core/module_table.cpp) calls them when CoreData is filled.
#pragma once

#include "core/core_data.h"

namespace vexlor {

// Empties the table, then lets every module of the build fill its slot.
void fillLinkTable(LinkTable& table);

void fillDisplayLink(DisplayLink& link);
void fillGfx2DLink(Gfx2DLink& link);
void fillTextLink(TextLink& link);
void fillImageLink(ImageLink& link);
void fillSpriteLink(SpriteLink& link);
void fillInputLink(UpdateLink& link);
void fillSoundLink(SoundLink& link);
void fillMusicLink(UpdateLink& link);
void fillBitmapLink(BitmapLink& link);
void fillMultiplayerLink(ModuleLink& link);
void fillObjectLink(ObjectLink& link);
void fillVectorLink(VectorLink& link);
void fillSystemLink(ModuleLink& link);
void fillFileLink(ModuleLink& link);
void fillFtpLink(ModuleLink& link);
void fillMemblockLink(MemblockLink& link);
void fillCameraLink(CameraLink& link);
void fillLightLink(ModuleLink& link);
void fillMatrixLink(MatrixLink& link);
void fillParticleLink(ParticleLink& link);
void fillShadersLink(ShaderLink& link);

}  // namespace vexlor
