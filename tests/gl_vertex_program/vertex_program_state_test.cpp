// The GL side of NV_vertex_program: errors of the entry points, the error position of a
// failed load, tracking rows and program objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/gl/proc_address.h"
#include "platform/gl/vertex_program.h"
#include "tests/gl_vertex_program/vertex_program_gl.h"
#include "tests/support/gl_context.h"

namespace {

// Globals rather than fixture members, because the calls in the error table are plain function
// pointers and cannot capture a fixture. SetUp assigns both names anew before each test.
GLuint gVp, gVsp;

// Passes the length without the terminator, so reported lengths and end-of-text positions can be
// compared with strlen directly.
void Load(GLenum target, GLuint id, const char* text) {
  layer_glLoadProgramNV(target, id, GLsizei(std::strlen(text)),
                        reinterpret_cast<const GLubyte*>(text));
}

// Gives each test its own small GL context with one loaded vertex program and one loaded state
// program. Tests may therefore delete programs, bind names or leave rows tracked without affecting
// the next one.
class VertexProgramState : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = std::make_unique<TestGlContext>(16, 16);
    ASSERT_TRUE(gl_->Ok());
    // The layer is set up once a context exists and before the first layer call below.
    ASSERT_TRUE(VpTestInitLayer());
    GLuint ids[2];
    layer_glGenProgramsNV(2, ids);
    gVp = ids[0];
    gVsp = ids[1];
    Load(GL_VERTEX_PROGRAM_NV, gVp, "!!VP1.0 MOV o[HPOS], v[OPOS]; END");
    // The write to c[1] matters to the error table: tracking the rows from 0 makes executing this
    // program an error.
    Load(GL_VERTEX_STATE_PROGRAM_NV, gVsp, "!!VSP1.0 MOV c[1], v[0]; END");
    // Checking here keeps a failed setup from being blamed on the first call of a test, and
    // confirms that no error is pending when it starts.
    ASSERT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
  }

  GLint ErrorPosition() {
    // Starts at -2, which is neither an offset nor the -1 of a successful load, so a query that
    // writes nothing cannot pass for a result.
    GLint position = -2;
    layer_glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
    return position;
  }

  std::unique_ptr<TestGlContext> gl_;
};

TEST_F(VertexProgramState, FailedLoadReportsPositionAndKeepsTheProgram) {
  // An instruction may read only one distinct attribute register, so the error lies at the second
  // one, v[2], rather than at the start of the MUL.
  const char* bad = "!!VP1.0 MOV o[HPOS], v[OPOS]; MUL R0, v[1], v[2]; END";
  Load(GL_VERTEX_PROGRAM_NV, gVp, bad);
  EXPECT_EQ(VpTestError(), GLenum(GL_INVALID_OPERATION));
  EXPECT_EQ(ErrorPosition(), GLint(std::strstr(bad, "v[2]") - bad));
  GLint length = 0;
  layer_glGetProgramivNV(gVp, GL_PROGRAM_LENGTH_NV, &length);
  // The length is still the 33 characters loaded by SetUp, which shows that the failed load did
  // not replace the program.
  EXPECT_EQ(length, GLint(std::strlen("!!VP1.0 MOV o[HPOS], v[OPOS]; END")));

  // A semantic error found at the end is reported at the text's length.
  const char* noPosition = "!!VP1.0 MOV o[COL0], v[OPOS]; END";
  Load(GL_VERTEX_PROGRAM_NV, gVp, noPosition);
  EXPECT_EQ(VpTestError(), GLenum(GL_INVALID_OPERATION));
  EXPECT_EQ(ErrorPosition(), GLint(std::strlen(noPosition)));

  // The length given counts, not a terminator: a cut text misses its END.
  const char* good = "!!VP1.0 MOV o[HPOS], v[OPOS]; END";
  // Dropping three characters leaves 30 of the 33, ending after the semicolon and space. The error
  // is then at 30, although END still follows in memory.
  layer_glLoadProgramNV(GL_VERTEX_PROGRAM_NV, gVp, GLsizei(std::strlen(good) - 3),
                        reinterpret_cast<const GLubyte*>(good));
  EXPECT_EQ(VpTestError(), GLenum(GL_INVALID_OPERATION));
  EXPECT_EQ(ErrorPosition(), GLint(std::strlen(good) - 3));

  Load(GL_VERTEX_PROGRAM_NV, gVp, good);
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
  // A successful load has to clear the position left by the failures before it.
  EXPECT_EQ(ErrorPosition(), -1);
}

// One row per misuse: the label identifies it in a failure message, and the call may make more
// than one GL call to reach the state it needs.
struct ErrorCase {
  const char* what;
  // A plain function pointer, so a lambda in the table must not capture anything; program names
  // come from the globals.
  void (*call)();
  GLenum error;
};

// Serves as parameter values and as a client array address. It holds a single vector, while the
// case that starts at row 95 asks for two, so that case relies on the range being checked before
// the data is read.
const float kFour[4] = {1, 2, 3, 4};

const ErrorCase kErrors[] = {
    {"load id 0", [] { Load(GL_VERTEX_PROGRAM_NV, 0, "!!VP1.0 MOV o[HPOS], v[0]; END"); },
     GL_INVALID_VALUE},
    {"load bad target", [] { Load(GL_FRAGMENT_PROGRAM_ARB, 7, "!!VP1.0"); }, GL_INVALID_ENUM},
    {"load negative length",
     [] { layer_glLoadProgramNV(GL_VERTEX_PROGRAM_NV, 9, -1, nullptr); }, GL_INVALID_VALUE},
    {"load other target",
     [] { Load(GL_VERTEX_STATE_PROGRAM_NV, gVp, "!!VSP1.0 MOV c[0], v[0]; END"); },
     GL_INVALID_OPERATION},
    {"bind state program", [] { layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, gVsp); },
     GL_INVALID_OPERATION},
    {"bind bad target", [] { layer_glBindProgramNV(GL_VERTEX_STATE_PROGRAM_NV, gVp); },
     GL_INVALID_ENUM},
    {"execute vertex program",
     [] { layer_glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, gVp, kFour); },
     GL_INVALID_OPERATION},
    {"execute nonexistent",
     [] { layer_glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, 999, kFour); },
     GL_INVALID_OPERATION},
    {"gen negative", [] { layer_glGenProgramsNV(-1, nullptr); }, GL_INVALID_VALUE},
    {"parameter 96", [] { layer_glProgramParameter4fvNV(GL_VERTEX_PROGRAM_NV, 96, kFour); },
     GL_INVALID_VALUE},
    {"parameter bad target",
     [] { layer_glProgramParameter4fvNV(GL_VERTEX_STATE_PROGRAM_NV, 0, kFour); },
     GL_INVALID_ENUM},
    {"parameters past 95",
     [] { layer_glProgramParameters4fvNV(GL_VERTEX_PROGRAM_NV, 95, 2, kFour); },
     GL_INVALID_VALUE},
    {"parameter on a tracked row",
     [] {
       // Tracking covers four rows from the given one, here 8 to 11, so the write to row 10 hits a
       // tracked row although 10 was not named.
       layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_MODELVIEW, GL_IDENTITY_NV);
       layer_glProgramParameter4fNV(GL_VERTEX_PROGRAM_NV, 10, 1, 2, 3, 4);
     },
     GL_INVALID_OPERATION},
    {"state program writes a tracked row",
     [] {
       // Tracks rows 0 to 3, which include the c[1] that the state program writes.
       layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_PROJECTION, GL_INVERSE_NV);
       layer_glExecuteProgramNV(GL_VERTEX_STATE_PROGRAM_NV, gVsp, kFour);
     },
     GL_INVALID_OPERATION},
    {"track unaligned",
     [] { layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 6, GL_MODELVIEW, GL_IDENTITY_NV); },
     GL_INVALID_VALUE},
    {"track bad matrix",
     [] { layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MATRIX0_ARB + 8, GL_IDENTITY_NV); },
     GL_INVALID_ENUM},
    {"track bad transform",
     [] { layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MODELVIEW, GL_MODELVIEW); },
     GL_INVALID_ENUM},
    {"attribute 16", [] { layer_glVertexAttribPointerNV(16, 4, GL_FLOAT, 0, kFour); },
     GL_INVALID_VALUE},
    {"attribute size 5", [] { layer_glVertexAttribPointerNV(1, 5, GL_FLOAT, 0, kFour); },
     GL_INVALID_VALUE},
    {"attribute negative stride",
     [] { layer_glVertexAttribPointerNV(1, 4, GL_FLOAT, -4, kFour); }, GL_INVALID_VALUE},
    {"attribute int type", [] { layer_glVertexAttribPointerNV(1, 4, GL_INT, 0, kFour); },
     GL_INVALID_ENUM},
    {"attribute 3 unsigned bytes",
     [] { layer_glVertexAttribPointerNV(1, 3, GL_UNSIGNED_BYTE, 0, kFour); },
     GL_INVALID_OPERATION},
    {"current attribute 16", [] { layer_glVertexAttrib4fNV(16, 1, 2, 3, 4); }, GL_INVALID_VALUE},
};

TEST_F(VertexProgramState, EntryPointErrors) {
  for (const ErrorCase& e : kErrors) {
    e.call();
    EXPECT_EQ(VpTestError(), e.error) << e.what;
    // The first query returned and cleared the error, so a second one shows that the call raised
    // just one and that nothing carries over to the next case.
    EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR)) << e.what;
    // Undoes the tracking that two of the cases set up at rows 0 and 8, so that each case starts
    // with those rows free. An error raised here would appear in the next case.
    layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 0, GL_NONE, GL_IDENTITY_NV);
    layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_NONE, GL_IDENTITY_NV);
  }
}

// The example of the extension text: rows are tracked top row first, transposed on request,
// and keep their values when tracking stops.
TEST_F(VertexProgramState, TrackedRowsFollowTheExtensionExample) {
  // GL reads the array by columns, so the first four values are the left column and the matrix has
  // the rows 1 2 3 4, 5 6 7 8, 9 10 11 12 and 13 14 15 16.
  const GLfloat matrix[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
  // The matrix mode goes through the helper, and the plain glLoadMatrixf below then loads the
  // matrix selected here.
  VpTestMatrixMode(GL_MATRIX0_NV);
  GLint mode = 0;
  layer_glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MATRIX0_NV);
  glLoadMatrixf(matrix);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_MATRIX0_NV, GL_IDENTITY_NV);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 8, GL_MATRIX0_NV, GL_TRANSPOSE_NV);
  float row1[4], row2[4];
  layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, 5, GL_PROGRAM_PARAMETER_NV, row1);
  layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, 9, GL_PROGRAM_PARAMETER_NV, row2);
  // Register 5 is the second row of the group at 4, so it holds matrix row 5 6 7 8. Register 9 is
  // the second row of the transposed group at 8, so it holds the second column, 2 6 10 14.
  EXPECT_EQ(std::vector<float>(row1, row1 + 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(std::vector<float>(row2, row2 + 4), (std::vector<float>{2, 6, 10, 14}));
  GLint tracked = 0, transform = 0;
  layer_glGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 8, GL_TRACK_MATRIX_NV, &tracked);
  layer_glGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 8, GL_TRACK_MATRIX_TRANSFORM_NV, &transform);
  EXPECT_EQ(tracked, GL_MATRIX0_NV);
  EXPECT_EQ(transform, GL_TRANSPOSE_NV);

  // Only the group at 4 is released; the one at 8 stays tracked, so the next matrix change tells
  // the two apart.
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 4, GL_NONE, GL_IDENTITY_NV);
  glLoadIdentity();
  layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, 5, GL_PROGRAM_PARAMETER_NV, row1);
  layer_glGetProgramParameterfvNV(GL_VERTEX_PROGRAM_NV, 9, GL_PROGRAM_PARAMETER_NV, row2);
  EXPECT_EQ(std::vector<float>(row1, row1 + 4), (std::vector<float>{5, 6, 7, 8}));
  // The row that is still tracked follows the new identity matrix, while register 5 keeps the
  // values from before the release.
  EXPECT_EQ(std::vector<float>(row2, row2 + 4), (std::vector<float>{0, 1, 0, 0}));
  VpTestMatrixMode(GL_MODELVIEW);
  layer_glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);

  // GL_TEXTURE names the unit active at the call.
  glActiveTexture(GL_TEXTURE2);
  layer_glTrackMatrixNV(GL_VERTEX_PROGRAM_NV, 12, GL_TEXTURE, GL_INVERSE_NV);
  // Going back to unit 0 before the query shows that the unit was fixed at the tracking call and
  // is not looked up later.
  glActiveTexture(GL_TEXTURE0);
  layer_glGetTrackMatrixivNV(GL_VERTEX_PROGRAM_NV, 12, GL_TRACK_MATRIX_NV, &tracked);
  EXPECT_EQ(tracked, GL_TEXTURE2);
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
}

TEST_F(VertexProgramState, ProgramNames) {
  GLuint more[3];
  layer_glGenProgramsNV(3, more);
  EXPECT_NE(more[0], gVp);
  EXPECT_NE(more[0], gVsp);
  EXPECT_NE(more[0], more[1]);
  EXPECT_FALSE(layer_glIsProgramNV(more[0]));  // a generated name is no program until loaded
  EXPECT_TRUE(layer_glIsProgramNV(gVp));
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, gVp);
  GLint bound = 0;
  layer_glGetIntegerv(GL_VERTEX_PROGRAM_BINDING_NV, &bound);
  EXPECT_EQ(GLuint(bound), gVp);
  // Deleting the bound program also resets the binding to 0. The global keeps the old name, which
  // the checks below use as a name that is no longer a program.
  layer_glDeleteProgramsNV(1, &gVp);
  EXPECT_FALSE(layer_glIsProgramNV(gVp));
  layer_glGetIntegerv(GL_VERTEX_PROGRAM_BINDING_NV, &bound);
  EXPECT_EQ(bound, 0);
  // Binding a nonexistent name is no error; drawing with it in program mode is.
  layer_glBindProgramNV(GL_VERTEX_PROGRAM_NV, 4242);
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
  // glVertexPointer stores the address and the data is read at the draw, so the array must outlive
  // the call; static storage ensures that.
  static const float kPoint[4] = {0, 0, 0, 1};
  glVertexPointer(4, GL_FLOAT, 0, kPoint);
  glEnableClientState(GL_VERTEX_ARRAY);
  layer_glEnable(GL_VERTEX_PROGRAM_NV);
  layer_glDrawArrays(GL_POINTS, 0, 1);
  EXPECT_EQ(VpTestError(), GLenum(GL_INVALID_OPERATION));
  layer_glDisable(GL_VERTEX_PROGRAM_NV);
  // The nonexistent name is still bound, so the draw succeeds because program mode is off, not
  // because the binding changed.
  layer_glDrawArrays(GL_POINTS, 0, 1);
  EXPECT_EQ(VpTestError(), GLenum(GL_NO_ERROR));
}

TEST_F(VertexProgramState, ProgramsGetTheirEntryPointsAndExtensionNames) {
  // The lookup must return the layer's own function; a driver pointer would let calls pass the
  // layer by.
  EXPECT_EQ(glLayerGetProcAddress("glLoadProgramNV"),
            reinterpret_cast<void*>(&layer_glLoadProgramNV));
  EXPECT_EQ(glLayerGetProcAddress("glTrackMatrixNV"),
            reinterpret_cast<void*>(&layer_glTrackMatrixNV));
  const char* extensions = reinterpret_cast<const char*>(layer_glGetString(GL_EXTENSIONS));
  ASSERT_NE(extensions, nullptr);
  // The trailing space is part of the search, because the bare name is also a prefix of
  // GL_NV_vertex_program1_1 and would be found there.
  EXPECT_NE(std::strstr(extensions, "GL_NV_vertex_program "), nullptr);
  EXPECT_NE(std::strstr(extensions, "GL_NV_vertex_program1_1"), nullptr);
}

}  // namespace
