/*
 * Builds GL programs from shader source, remembers their uniform values and keeps the built-in
 * ones by name. The setters store values in the program object without calling GL; applyUniforms
 * later sends them, or a saved copy of them, to the program in use. A stamp grows with each real
 * change, so a renderer can tell that the values differ from those of an earlier draw. The cache
 * holds a reference to each program it lists, and a program that failed to build is simply not
 * listed.
 */
#include "engine/render/GLProgram.h"

#include "engine/base/Log.h"
#include "engine/render/GL.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace eng {

namespace {

// Paired below with all four textured fragment shaders. A varying that the fragment shader reads
// must be declared here with the same name and type or the link fails, while one it leaves unread,
// as kFragmentTexture does with v_color, is allowed. The attribute names must match those bound in
// createWithSources.
const char* kVertexTextured = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform mat4 u_MVP;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = u_MVP * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* kFragmentTextured = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

const char* kVertexColor = R"(
attribute vec2 a_position;
attribute vec4 a_color;
uniform mat4 u_MVP;
varying vec4 v_color;
void main() {
    gl_Position = u_MVP * vec4(a_position, 0.0, 1.0);
    v_color = a_color;
}
)";

const char* kFragmentColor = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

const char* kFragmentTexture = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// u_color is zero after linking, which would draw everything transparent black, so
// loadDefaultGLPrograms sets it to white.
const char* kFragmentTextureUColor = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform vec4 u_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * u_color;
}
)";

// The test is on the drawn alpha, so a node's opacity counts as well.
const char* kFragmentAlphaTest = R"(
precision mediump float;
uniform sampler2D u_texture;
uniform float u_alphaValue;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    if (c.a <= u_alphaValue) discard;
    gl_FragColor = c;
}
)";

// The comparison includes equality: with u_alphaValue at 0 only fully transparent fragments go,
// and at 1 nothing is drawn.
const char* kFragmentColorAlphaTest = R"(
precision mediump float;
uniform float u_alphaValue;
varying vec4 v_color;
void main() {
    if (v_color.a <= u_alphaValue) discard;
    gl_FragColor = v_color;
}
)";

// Returns the shader's name, or 0 after logging, which works as a failure mark because GL never
// gives a real shader the name 0.
unsigned compile(GLenum type, const std::string& src)
{
    unsigned s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // GL may report a log length of 0. The buffer then still holds one zero byte, so the %s
        // below prints an empty string.
        std::vector<char> msg(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, msg.data());
        logError("GLProgram: shader does not compile: %s", msg.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

GLProgram* GLProgram::createWithSources(const std::string& vertex, const std::string& fragment)
{
    // Both shaders are compiled before either result is tested, so one run logs the errors of
    // both.
    unsigned vs = compile(GL_VERTEX_SHADER, vertex);
    unsigned fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return nullptr;
    }
    unsigned prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    // Slots bound here take effect only at the next link, so these calls must stay before
    // glLinkProgram.
    glBindAttribLocation(prog, POSITION, "a_position");
    glBindAttribLocation(prog, COLOR, "a_color");
    glBindAttribLocation(prog, TEX_COORD, "a_texCoord");
    glLinkProgram(prog);
    // An attached shader is only marked for deletion here and lives on until the program goes, so
    // this covers the failed link as well.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        logError("GLProgram: program does not link");
        glDeleteProgram(prog);
        return nullptr;
    }
    auto* p = new GLProgram();
    p->_program = prog;
    // Either location is -1 when the shaders don't use that uniform; use and setProjection test
    // for it.
    p->_mvpLocation = glGetUniformLocation(prog, "u_MVP");
    p->_samplerLocation = glGetUniformLocation(prog, "u_texture");
    // The caller gets no reference of its own and must retain the program to keep it, as
    // addGLProgram does.
    p->autorelease();
    return p;
}

GLProgram::~GLProgram()
{
    if (_program) glDeleteProgram(_program);
}

// A missing uniform's -1 is cached like any other location, so GL is asked only once per name.
// Locations stay fixed after linking, so the entries never go stale.
int GLProgram::getUniformLocation(const std::string& name)
{
    auto it = _locations.find(name);
    if (it != _locations.end()) return it->second;
    int loc = glGetUniformLocation(_program, name.c_str());
    _locations[name] = loc;
    return loc;
}

// Stores the value and raises the stamp only if something differs. All four floats are compared
// whatever the type, which works because the setters start from a zeroed UniformValue and leave
// unused parts at 0. Setting vec2 (1, 2) twice raises the stamp once; setting vec3 (1, 2, 0)
// afterwards raises it again, since the type differs.
void GLProgram::setValue(const std::string& name, const UniformValue& v)
{
    auto it = _values.find(name);
    if (it != _values.end() && it->second.type == v.type && it->second.i == v.i &&
        std::equal(std::begin(v.f), std::end(v.f), std::begin(it->second.f)))
        return; // unchanged: keep batches together
    _values[name] = v;
    ++_stamp;
}

void GLProgram::setUniformFloat(const std::string& name, float v)
{
    UniformValue val;
    val.type = 1;
    val.f[0] = v;
    setValue(name, val);
}

void GLProgram::setUniformVec2(const std::string& name, float x, float y)
{
    UniformValue val;
    val.type = 2;
    val.f[0] = x;
    val.f[1] = y;
    setValue(name, val);
}

void GLProgram::setUniformVec3(const std::string& name, float x, float y, float z)
{
    UniformValue val;
    val.type = 3;
    val.f[0] = x;
    val.f[1] = y;
    val.f[2] = z;
    setValue(name, val);
}

void GLProgram::setUniformVec4(const std::string& name, float x, float y, float z, float w)
{
    UniformValue val;
    val.type = 4;
    val.f[0] = x;
    val.f[1] = y;
    val.f[2] = z;
    val.f[3] = w;
    setValue(name, val);
}

void GLProgram::setUniformInt(const std::string& name, int v)
{
    UniformValue val;
    val.type = 8;
    val.i = v;
    setValue(name, val);
}

// Must come before applyUniforms and setProjection, because glUniform calls act on whichever
// program is current.
void GLProgram::use()
{
    glUseProgram(_program);
    if (_samplerLocation >= 0) glUniform1i(_samplerLocation, 0);
}

// Takes the values as an argument so that a set saved earlier can be applied even after the
// program's own values have changed. Names the linked program doesn't have are skipped.
void GLProgram::applyUniforms(const UniformValues& values)
{
    for (auto& kv : values) {
        int loc = getUniformLocation(kv.first);
        if (loc < 0) continue;
        const UniformValue& v = kv.second;
        switch (v.type) {
        case 1: glUniform1f(loc, v.f[0]); break;
        case 2: glUniform2f(loc, v.f[0], v.f[1]); break;
        case 3: glUniform3f(loc, v.f[0], v.f[1], v.f[2]); break;
        case 4: glUniform4f(loc, v.f[0], v.f[1], v.f[2], v.f[3]); break;
        case 8: glUniform1i(loc, v.i); break;
        default: break;
        }
    }
}

void GLProgram::setProjection(const float* mat4)
{
    if (_mvpLocation >= 0) glUniformMatrix4fv(_mvpLocation, 1, GL_FALSE, mat4);
}

GLProgramCache* GLProgramCache::getInstance()
{
    // Never destroyed: programs must not be deleted after the GL context is gone.
    static GLProgramCache* cache = new GLProgramCache();
    return cache;
}

// The pointer is borrowed: it stays valid only while the cache or someone else holds a reference.
// Null means the key is not listed.
GLProgram* GLProgramCache::getGLProgram(const std::string& key)
{
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key)
{
    if (!program) return;
    // Retaining before releasing the old entry matters when the same program is added again under
    // its key: the other order could drop its last reference first.
    program->retain();
    auto it = _programs.find(key);
    if (it != _programs.end()) it->second->release();
    _programs[key] = program;
}

// Needs a current GL context. Running it again replaces each entry with a newly built program; if
// a build fails, addGLProgram ignores the null and that key keeps what it had.
void GLProgramCache::loadDefaultGLPrograms()
{
    addGLProgram(GLProgram::createWithSources(kVertexTextured, kFragmentTextured), GLProgram::POSITION_TEXTURE_COLOR);
    addGLProgram(GLProgram::createWithSources(kVertexTextured, kFragmentTexture), GLProgram::POSITION_TEXTURE);
    GLProgram* uColor = GLProgram::createWithSources(kVertexTextured, kFragmentTextureUColor);
    if (uColor) uColor->setUniformVec4("u_color", 1.f, 1.f, 1.f, 1.f);
    addGLProgram(uColor, GLProgram::POSITION_TEXTURE_U_COLOR);
    addGLProgram(GLProgram::createWithSources(kVertexColor, kFragmentColor), GLProgram::POSITION_COLOR);
    GLProgram* alphaTest = GLProgram::createWithSources(kVertexTextured, kFragmentAlphaTest);
    if (alphaTest) alphaTest->setUniformFloat("u_alphaValue", 0.f);
    addGLProgram(alphaTest, GLProgram::POSITION_TEXTURE_COLOR_ALPHA_TEST);
    GLProgram* colorAlphaTest = GLProgram::createWithSources(kVertexColor, kFragmentColorAlphaTest);
    if (colorAlphaTest) colorAlphaTest->setUniformFloat("u_alphaValue", 0.f);
    addGLProgram(colorAlphaTest, GLProgram::POSITION_COLOR_ALPHA_TEST);
}

void GLProgramCache::clear()
{
    for (auto& kv : _programs) kv.second->release();
    _programs.clear();
}

} // namespace eng
