// The model velgrath-host imports when it is given no file, so that a new
// user sees a whole import at once: written by the library's own writer.
#pragma once

#include <string>

// Writes the sample into the folder (which must exist) and returns the
// model file's path there:
//
//   Scene Root
//    +- Crate Stack: moved, turned 30 degrees about z and scaled by 2
//    |   +- Crate: a textured box ("textures\crate.dds", material "Wood"), moved
//    +- Bip01
//    |   +- Bip01 Spine: keyframe animation (it bends forward)
//    |       +- Bip01 Head: keyframe animation (it turns and swells)
//    +- Body: a strip skinned to Bip01, Bip01 Spine and Bip01 Head, with
//       texture coordinates, normals, vertex colours, material "Skin" and
//       texture "textures\body.dds"
//
// The two texture files lie beside the model as "CRATE.dds" and "Body.DDS":
// another letter case than the model names them, and no "textures" folder.
// Throws the library's std::runtime_error when a file cannot be written.
std::string WriteSampleModel(const std::string& folder);
