// gamelib.h -- the game library layer: the CL_* operations the game calls, for every back-end
#pragma once

#include <string>

// The library's text type; paths and messages travel in it.
using CL_String = std::string;

// The one error type the library raises; the game catches it once, at the top of GAMEApp::main.
class CL_Error {
public:
    explicit CL_Error(const CL_String &message) : message(message) {}
    CL_String message;
};

// The program's application object. Constructing it registers it; the layer's process entry
// (or a test) finds it through CL_ClanApplication::app and calls its main.
class CL_ClanApplication {
public:
    CL_ClanApplication();
    virtual ~CL_ClanApplication();
    virtual int main(int argc, char **argv) = 0;
    virtual const char *get_title() = 0;

    static CL_ClanApplication *app;
};

// The game's shape, which the journal checks recordings against: levels from 1 to lastLevel,
// paces from 0 to slowestPace, and framesPerTurn frames presented in a turn. The game hands it
// over once, by constructing a static one, as it registers its application object.
class CL_GameShape {
public:
    CL_GameShape(int lastLevel, int slowestPace, int framesPerTurn);
};

// The text console for error reports. On Linux it is the terminal the game runs in; on Windows a
// console window of its own, opened by the first output (system_<platform>.cpp).
class CL_ConsoleWindow {
public:
    CL_ConsoleWindow(const CL_String &title, int width, int height);
    ~CL_ConsoleWindow();
    CL_ConsoleWindow(const CL_ConsoleWindow &) = delete;
    CL_ConsoleWindow &operator=(const CL_ConsoleWindow &) = delete;
    void redirect_stdio();
    void display_close_message();
};

struct CL_SetupCore {
    static void init(bool register_resources_only = false);
    static void deinit();
};

struct CL_SetupPNG {
    static void init(bool register_resources_only = false);
    static void deinit();
};

struct CL_SetupDisplay {
    static void init(bool register_resources_only = false);
    static void deinit();
};

class CL_DisplayCard;          // only ever passed as null: the current display
class CL_InputSourceProvider;  // only ever passed as null: read from the file system

// What a back-end keeps for one decoded picture.
struct CL_SurfaceData;

// One decoded picture, drawn with its top-left corner at a window pixel.
class CL_Surface {
public:
    // name: a number that tells the picture from the others on every back-end (journal.h).
    CL_Surface(CL_SurfaceData *data, unsigned name) : data(data), name(name) {}
    CL_Surface(const CL_Surface &) = delete;
    CL_Surface &operator=(const CL_Surface &) = delete;
    // Draws into the frame being built; transparent pixels are not drawn.
    void put_screen(int x, int y, int spr_no = 0, CL_DisplayCard *card = nullptr);

    CL_SurfaceData *data;
    unsigned name;
};

// A picture the game draws at a size of its own.
struct CL_DrawnSize {
    const char *path;
    int width, height;
};

struct CL_PNGProvider {
    // The sizes the game draws its pictures at: every picture whose path starts with folder is a
    // side x side square but those listed. Once told, the layer refuses a picture of another size
    // by name. The game calls it once, before its main, from a static object (as the application
    // object registers itself); sizes stays the game's.
    static void register_sizes(const char *folder, int side, const CL_DrawnSize *sizes, int count);
    // Reads and decodes the file at once; raises CL_Error naming the file and the reason.
    static CL_Surface *create(const CL_String &filename, CL_InputSourceProvider *provider,
                              bool transparent, bool ignore_alphachannel);
};

// A sound the layer plays when a picture is first drawn where it was not in the frame before.
struct CL_SoundCue {
    const char *picture;
    const char *sound;
    // Pictures that, drawn in the same place in the frame before, go on with the same sight (the
    // stages of one explosion) rather than start it again; null-terminated, or null.
    const char *const *continues;
    // Pictures of which one must be drawn that many pixels away in the same frame (the vehicle
    // behind a firing flash), null-terminated; null: none is needed.
    const char *const *behind;
    int behindX, behindY;
    // Pictures of which one, drawn anywhere in the frame before, keeps this cue quiet (the last
    // level's number shown as a lost game ends); null-terminated, or null.
    const char *const *quietAfter;
};

struct CL_SoundProvider {
    // What the game's pictures sound like, and the two sounds of the pace stepping faster and
    // slower. The game calls it once, before its main, from a static object; the table stays the
    // game's. The layer loads the sounds after the pictures; a sound file missing or broken is
    // the game's error, naming the file.
    static void register_cues(const CL_SoundCue *cues, int count, const char *faster,
                              const char *slower);
};

struct CL_Display {
    static void set_videomode(int width, int height, int bpp, bool fullscreen, bool allow_resize,
                              bool video_memory);
    // Shows the frame drawn since the last flip.
    static void flip_display(bool sync = false);
};

struct CL_Keyboard {
    // Whether the key with this library key number is down as of the last event pump.
    static bool get_keycode(int button_no);
};

struct CL_System {
    // Pumps the window system's events; the only place key states change.
    static void keep_alive();
    // Suspends for that many milliseconds and pumps nothing.
    static void sleep(int millis);
    // The calendar time in whole seconds, which the level builder seeds rand() with. A recorded
    // game is played back with the seconds it took.
    static long long get_seconds();
};

// The library key numbers the game reads.
constexpr int CL_KEY_A = 1;  // A to Z are 1 to 26
constexpr int CL_KEY_C = 3;
constexpr int CL_KEY_P = 16;
constexpr int CL_KEY_Q = 17;
constexpr int CL_KEY_X = 24;
constexpr int CL_KEY_Z = 26;
constexpr int CL_KEY_ESCAPE = 49;
constexpr int CL_KEY_LEFT = 50;
constexpr int CL_KEY_RIGHT = 51;
constexpr int CL_KEY_UP = 52;
constexpr int CL_KEY_DOWN = 53;
constexpr int CL_KEY_SPACE = 62;
constexpr int CL_NUM_KEYS = 128;
