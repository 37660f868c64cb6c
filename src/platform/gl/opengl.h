#pragma once
// OpenGL, GLX and EGL through libepoxy, which the plug-in loads when its first
// window opens instead of linking it: a host that scans plug-ins maps every
// library a plug-in links into its own process, and one that never shows our
// editor has no use for these.
//
// Include this header before any of libepoxy's and use the functions as
// usual. Below, each epoxy entry point the code calls is named after a
// pointer to libepoxy's own function pointer, which load_opengl() fills; the
// header's declaration of the entry point then declares that pointer. A
// function called but missing here, or listed here but not loaded in
// opengl.cpp, fails the link, since the plug-in does not link libepoxy: add a
// new one to both lists.
//
// Those declarations read "(*(*qb_epoxy_glClear))(...)": the inner parentheses
// are needed where a name is called and draw a warning where it is declared.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
// clang-format off
#define epoxy_glActiveTexture (*qb_epoxy_glActiveTexture)
#define epoxy_glAttachShader (*qb_epoxy_glAttachShader)
#define epoxy_glBindAttribLocation (*qb_epoxy_glBindAttribLocation)
#define epoxy_glBindBuffer (*qb_epoxy_glBindBuffer)
#define epoxy_glBindFragDataLocation (*qb_epoxy_glBindFragDataLocation)
#define epoxy_glBindFramebuffer (*qb_epoxy_glBindFramebuffer)
#define epoxy_glBindRenderbuffer (*qb_epoxy_glBindRenderbuffer)
#define epoxy_glBindTexture (*qb_epoxy_glBindTexture)
#define epoxy_glBindVertexArray (*qb_epoxy_glBindVertexArray)
#define epoxy_glBlendEquation (*qb_epoxy_glBlendEquation)
#define epoxy_glBlendFunc (*qb_epoxy_glBlendFunc)
#define epoxy_glBufferData (*qb_epoxy_glBufferData)
#define epoxy_glCheckFramebufferStatus (*qb_epoxy_glCheckFramebufferStatus)
#define epoxy_glClear (*qb_epoxy_glClear)
#define epoxy_glClearColor (*qb_epoxy_glClearColor)
#define epoxy_glCompileShader (*qb_epoxy_glCompileShader)
#define epoxy_glCopyTexSubImage2D (*qb_epoxy_glCopyTexSubImage2D)
#define epoxy_glCreateProgram (*qb_epoxy_glCreateProgram)
#define epoxy_glCreateShader (*qb_epoxy_glCreateShader)
#define epoxy_glDeleteBuffers (*qb_epoxy_glDeleteBuffers)
#define epoxy_glDeleteFramebuffers (*qb_epoxy_glDeleteFramebuffers)
#define epoxy_glDeleteProgram (*qb_epoxy_glDeleteProgram)
#define epoxy_glDeleteRenderbuffers (*qb_epoxy_glDeleteRenderbuffers)
#define epoxy_glDeleteShader (*qb_epoxy_glDeleteShader)
#define epoxy_glDeleteTextures (*qb_epoxy_glDeleteTextures)
#define epoxy_glDeleteVertexArrays (*qb_epoxy_glDeleteVertexArrays)
#define epoxy_glDisable (*qb_epoxy_glDisable)
#define epoxy_glDrawElements (*qb_epoxy_glDrawElements)
#define epoxy_glDrawElementsBaseVertex (*qb_epoxy_glDrawElementsBaseVertex)
#define epoxy_glEnable (*qb_epoxy_glEnable)
#define epoxy_glEnableVertexAttribArray (*qb_epoxy_glEnableVertexAttribArray)
#define epoxy_glFinish (*qb_epoxy_glFinish)
#define epoxy_glFramebufferRenderbuffer (*qb_epoxy_glFramebufferRenderbuffer)
#define epoxy_glGenBuffers (*qb_epoxy_glGenBuffers)
#define epoxy_glGenFramebuffers (*qb_epoxy_glGenFramebuffers)
#define epoxy_glGenRenderbuffers (*qb_epoxy_glGenRenderbuffers)
#define epoxy_glGenTextures (*qb_epoxy_glGenTextures)
#define epoxy_glGenVertexArrays (*qb_epoxy_glGenVertexArrays)
#define epoxy_glGetError (*qb_epoxy_glGetError)
#define epoxy_glGetProgramiv (*qb_epoxy_glGetProgramiv)
#define epoxy_glGetShaderInfoLog (*qb_epoxy_glGetShaderInfoLog)
#define epoxy_glGetShaderiv (*qb_epoxy_glGetShaderiv)
#define epoxy_glGetUniformLocation (*qb_epoxy_glGetUniformLocation)
#define epoxy_glLinkProgram (*qb_epoxy_glLinkProgram)
#define epoxy_glPixelStorei (*qb_epoxy_glPixelStorei)
#define epoxy_glReadPixels (*qb_epoxy_glReadPixels)
#define epoxy_glRenderbufferStorage (*qb_epoxy_glRenderbufferStorage)
#define epoxy_glScissor (*qb_epoxy_glScissor)
#define epoxy_glShaderSource (*qb_epoxy_glShaderSource)
#define epoxy_glTexImage2D (*qb_epoxy_glTexImage2D)
#define epoxy_glTexParameteri (*qb_epoxy_glTexParameteri)
#define epoxy_glTexParameteriv (*qb_epoxy_glTexParameteriv)
#define epoxy_glUniform1i (*qb_epoxy_glUniform1i)
#define epoxy_glUniformMatrix4fv (*qb_epoxy_glUniformMatrix4fv)
#define epoxy_glUseProgram (*qb_epoxy_glUseProgram)
#define epoxy_glVertexAttribPointer (*qb_epoxy_glVertexAttribPointer)
#define epoxy_glViewport (*qb_epoxy_glViewport)
#define epoxy_glXChooseFBConfig (*qb_epoxy_glXChooseFBConfig)
#define epoxy_glXCopySubBufferMESA (*qb_epoxy_glXCopySubBufferMESA)
#define epoxy_glXCreateContextAttribsARB (*qb_epoxy_glXCreateContextAttribsARB)
#define epoxy_glXDestroyContext (*qb_epoxy_glXDestroyContext)
#define epoxy_glXGetCurrentContext (*qb_epoxy_glXGetCurrentContext)
#define epoxy_glXGetCurrentDisplay (*qb_epoxy_glXGetCurrentDisplay)
#define epoxy_glXGetCurrentDrawable (*qb_epoxy_glXGetCurrentDrawable)
#define epoxy_glXGetCurrentReadDrawable (*qb_epoxy_glXGetCurrentReadDrawable)
#define epoxy_glXGetFBConfigAttrib (*qb_epoxy_glXGetFBConfigAttrib)
#define epoxy_glXGetVisualFromFBConfig (*qb_epoxy_glXGetVisualFromFBConfig)
#define epoxy_glXMakeContextCurrent (*qb_epoxy_glXMakeContextCurrent)
#define epoxy_glXQueryExtensionsString (*qb_epoxy_glXQueryExtensionsString)
#define epoxy_glXQueryVersion (*qb_epoxy_glXQueryVersion)
#define epoxy_glXSwapBuffers (*qb_epoxy_glXSwapBuffers)
#define epoxy_glXSwapIntervalEXT (*qb_epoxy_glXSwapIntervalEXT)
#define epoxy_glXSwapIntervalMESA (*qb_epoxy_glXSwapIntervalMESA)
#define epoxy_eglBindAPI (*qb_epoxy_eglBindAPI)
#define epoxy_eglChooseConfig (*qb_epoxy_eglChooseConfig)
#define epoxy_eglCreateContext (*qb_epoxy_eglCreateContext)
#define epoxy_eglDestroyContext (*qb_epoxy_eglDestroyContext)
#define epoxy_eglGetCurrentContext (*qb_epoxy_eglGetCurrentContext)
#define epoxy_eglGetCurrentDisplay (*qb_epoxy_eglGetCurrentDisplay)
#define epoxy_eglGetCurrentSurface (*qb_epoxy_eglGetCurrentSurface)
#define epoxy_eglGetDisplay (*qb_epoxy_eglGetDisplay)
#define epoxy_eglGetPlatformDisplayEXT (*qb_epoxy_eglGetPlatformDisplayEXT)
#define epoxy_eglInitialize (*qb_epoxy_eglInitialize)
#define epoxy_eglMakeCurrent (*qb_epoxy_eglMakeCurrent)
#define epoxy_eglQueryString (*qb_epoxy_eglQueryString)
#define epoxy_gl_version (*qb_epoxy_gl_version)
#define epoxy_has_gl_extension (*qb_epoxy_has_gl_extension)
// clang-format on

#include <epoxy/gl.h>
#pragma GCC diagnostic pop

#include <cstdint>

namespace qb::gl {

// How a context is made: through GLX for a window on an X display, through
// EGL for one without a screen.
enum class ContextApi : std::uint8_t { Glx, Egl };

// Loads libepoxy and the system libraries it will open for contexts made
// through that interface, and fills the pointers; false when one of them or
// one of the functions is missing, with one line in the log for the first
// missing. Each library is tried once per process and stays loaded. Before
// any OpenGL, GLX or EGL call; any thread.
bool load_opengl(ContextApi api) noexcept;

}  // namespace qb::gl
