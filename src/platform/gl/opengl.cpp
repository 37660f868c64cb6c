#include "platform/gl/opengl.h"

// Every declaration the names in the header stand for, so that each pointer
// below has its type. No function is called here.
#pragma GCC diagnostic push  // see platform/gl/opengl.h
#pragma GCC diagnostic ignored "-Wparentheses"
#include <epoxy/egl.h>
#include <epoxy/glx.h>
#pragma GCC diagnostic pop

#include "platform/framework/dynamic_library.h"

// The pointers the header's names read, filled with the addresses of
// libepoxy's function pointers. Of C linkage, as declared.
extern "C" {
// clang-format off
#define QB_EPOXY_FUNCTIONS(X) \
    X(glActiveTexture) \
    X(glAttachShader) \
    X(glBindAttribLocation) \
    X(glBindBuffer) \
    X(glBindFragDataLocation) \
    X(glBindFramebuffer) \
    X(glBindRenderbuffer) \
    X(glBindTexture) \
    X(glBindVertexArray) \
    X(glBlendEquation) \
    X(glBlendFunc) \
    X(glBufferData) \
    X(glCheckFramebufferStatus) \
    X(glClear) \
    X(glClearColor) \
    X(glCompileShader) \
    X(glCopyTexSubImage2D) \
    X(glCreateProgram) \
    X(glCreateShader) \
    X(glDeleteBuffers) \
    X(glDeleteFramebuffers) \
    X(glDeleteProgram) \
    X(glDeleteRenderbuffers) \
    X(glDeleteShader) \
    X(glDeleteTextures) \
    X(glDeleteVertexArrays) \
    X(glDisable) \
    X(glDrawElements) \
    X(glDrawElementsBaseVertex) \
    X(glEnable) \
    X(glEnableVertexAttribArray) \
    X(glFinish) \
    X(glFramebufferRenderbuffer) \
    X(glGenBuffers) \
    X(glGenFramebuffers) \
    X(glGenRenderbuffers) \
    X(glGenTextures) \
    X(glGenVertexArrays) \
    X(glGetError) \
    X(glGetProgramiv) \
    X(glGetShaderInfoLog) \
    X(glGetShaderiv) \
    X(glGetUniformLocation) \
    X(glLinkProgram) \
    X(glPixelStorei) \
    X(glReadPixels) \
    X(glRenderbufferStorage) \
    X(glScissor) \
    X(glShaderSource) \
    X(glTexImage2D) \
    X(glTexParameteri) \
    X(glTexParameteriv) \
    X(glUniform1i) \
    X(glUniformMatrix4fv) \
    X(glUseProgram) \
    X(glVertexAttribPointer) \
    X(glViewport) \
    X(glXChooseFBConfig) \
    X(glXCopySubBufferMESA) \
    X(glXCreateContextAttribsARB) \
    X(glXDestroyContext) \
    X(glXGetCurrentContext) \
    X(glXGetCurrentDisplay) \
    X(glXGetCurrentDrawable) \
    X(glXGetCurrentReadDrawable) \
    X(glXGetFBConfigAttrib) \
    X(glXGetVisualFromFBConfig) \
    X(glXMakeContextCurrent) \
    X(glXQueryExtensionsString) \
    X(glXQueryVersion) \
    X(glXSwapBuffers) \
    X(glXSwapIntervalEXT) \
    X(glXSwapIntervalMESA) \
    X(eglBindAPI) \
    X(eglChooseConfig) \
    X(eglCreateContext) \
    X(eglDestroyContext) \
    X(eglGetCurrentContext) \
    X(eglGetCurrentDisplay) \
    X(eglGetCurrentSurface) \
    X(eglGetDisplay) \
    X(eglGetPlatformDisplayEXT) \
    X(eglInitialize) \
    X(eglMakeCurrent) \
    X(eglQueryString) \
    X(gl_version) \
    X(has_gl_extension)
// clang-format on
#define QB_DEFINE(name) decltype(qb_epoxy_##name) qb_epoxy_##name = nullptr;
QB_EPOXY_FUNCTIONS(QB_DEFINE)
#undef QB_DEFINE
}

namespace qb::gl {
namespace {

bool load_epoxy() {
    static const bool loaded = [] {
        fw::DynamicLibrary epoxy("libepoxy.so.0", "editor", "no window can open");
#define QB_LOAD(name) epoxy.resolve(qb_epoxy_##name, "epoxy_" #name);
        QB_EPOXY_FUNCTIONS(QB_LOAD)
#undef QB_LOAD
        return epoxy.complete();
    }();
    return loaded;
}

// libepoxy opens the system's GL libraries itself, by these names, at the
// first call that needs one, and aborts the process, host and all, when none
// of a kind opens: desktop OpenGL's own functions from libGL.so.1 or else
// libOpenGL.so.0, GLX from libGLX.so.1 or else libGL.so.1, EGL from
// libEGL.so.1. Opened here first by the same names and never closed, they are
// found already loaded when libepoxy asks; a kind that does not open here
// keeps the window from opening instead. libGL.so.1 comes first in each list
// because it serves both GLX and desktop OpenGL.
bool load_desktop_gl() {
    static const bool loaded =
        fw::DynamicLibrary({"libGL.so.1", "libOpenGL.so.0"}, "editor", "no window can open").complete();
    return loaded;
}

bool load_glx() {
    static const bool loaded =
        fw::DynamicLibrary({"libGL.so.1", "libGLX.so.1"}, "editor", "no window can open").complete();
    return loaded;
}

bool load_egl() {
    static const bool loaded = fw::DynamicLibrary("libEGL.so.1", "editor", "no offscreen window can open").complete();
    return loaded;
}

}  // namespace

// The first library missing stops the loading: the system's GL libraries
// depend on one another, and one missing would otherwise be logged once for
// each library that needs it.
bool load_opengl(ContextApi api) noexcept {
    return load_epoxy() && load_desktop_gl() && (api == ContextApi::Glx ? load_glx() : load_egl());
}

}  // namespace qb::gl
