#pragma once

#include "engine/base/Ref.h"

#include <map>
#include <string>

namespace eng {

// A linked GL shader program. Attributes are bound to fixed slots so every
// program reads the renderer's one vertex layout:
//   a_position (vec2), a_color (vec4, normalised bytes), a_texCoord (vec2).
// Uniforms: u_MVP (the projection) and u_texture (unit 0) are set by the
// renderer; others are set here and travel with each quad queued while they
// hold, so one program can draw two nodes with different values in one frame.
//
// Built-in programs (GLProgramCache keys):
//   PositionTextureColor           texture x vertex colour (sprites, text, tinted)
//   PositionTexture                texture only, vertex colour ignored
//   PositionTextureUColor          texture x uniform u_color (vec4)
//   PositionColor                  vertex colour only (colour layers)
//   PositionTextureColorAlphaTest  as PositionTextureColor, fragments with alpha <= u_alphaValue discarded
//   PositionColorAlphaTest         as PositionColor, same test
class GLProgram : public Ref {
public:
    enum Attribute { POSITION = 0, COLOR = 1, TEX_COORD = 2 };

    static constexpr const char* POSITION_TEXTURE_COLOR = "PositionTextureColor";
    static constexpr const char* POSITION_TEXTURE = "PositionTexture";
    static constexpr const char* POSITION_TEXTURE_U_COLOR = "PositionTextureUColor";
    static constexpr const char* POSITION_COLOR = "PositionColor";
    static constexpr const char* POSITION_TEXTURE_COLOR_ALPHA_TEST = "PositionTextureColorAlphaTest";
    static constexpr const char* POSITION_COLOR_ALPHA_TEST = "PositionColorAlphaTest";

    struct UniformValue {
        int type = 0; // 1 float, 2 vec2, 3 vec3, 4 vec4, 8 int
        float f[4] = {0, 0, 0, 0};
        int i = 0;
    };
    using UniformValues = std::map<std::string, UniformValue>;

    // Null with a log line when a shader does not compile or link.
    static GLProgram* createWithSources(const std::string& vertex, const std::string& fragment);
    ~GLProgram() override;

    unsigned getProgram() const { return _program; }
    int getUniformLocation(const std::string& name);

    void setUniformFloat(const std::string& name, float v);
    void setUniformVec2(const std::string& name, float x, float y);
    void setUniformVec3(const std::string& name, float x, float y, float z);
    void setUniformVec4(const std::string& name, float x, float y, float z, float w);
    void setUniformInt(const std::string& name, int v);
    const UniformValues& getUniformValues() const { return _values; }
    // Changes to uniforms split batches; the renderer compares this stamp.
    unsigned getUniformStamp() const { return _stamp; }

    void use();
    void applyUniforms() { applyUniforms(_values); }
    void applyUniforms(const UniformValues& values);
    void setProjection(const float* mat4);

private:
    GLProgram() = default;
    void setValue(const std::string& name, const UniformValue& v);

    unsigned _program = 0;
    int _mvpLocation = -1;
    int _samplerLocation = -1;
    std::map<std::string, int> _locations;
    UniformValues _values;
    unsigned _stamp = 0;
};

// Built-in programs by name.
class GLProgramCache {
public:
    static GLProgramCache* getInstance();
    GLProgram* getGLProgram(const std::string& key);
    void addGLProgram(GLProgram* program, const std::string& key);
    void loadDefaultGLPrograms();
    void clear();

private:
    std::map<std::string, GLProgram*> _programs;
};

} // namespace eng
