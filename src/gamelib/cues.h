// cues.h -- which sounds the game's frames start, read from its draws against the game's cue table
//
// The game hands over its table once, before main (CL_SoundProvider::register_cues). A cue's
// picture starts its sound in the frame that first shows it in a place, unless a picture that goes
// on with it was there in the frame before; a cue that names pictures behind also needs one of
// them drawn at that offset in the same frame, and one that names pictures to be quiet after is
// not heard in the frame after one of them. The pace is the pause after a shown frame, no
// longer than the game's slowest: a new one starts the faster or the slower sound.
#pragma once

#include <string>
#include <vector>

namespace cues {

// The sound files the table names, each once, in the table's order and the two pace sounds last;
// a sound is known by its index here. Empty while the game has registered no table.
const std::vector<std::string> &soundFiles();

class Detector {
public:
    // Reads the registered table; slowestPace: the longest pause after a frame of play.
    explicit Detector(int slowestPace);
    void drawn(unsigned name, int x, int y);
    // The frame drawn since the last was shown: the sounds it starts are added to started.
    void presented(std::vector<int> &started);
    // A pause of the game: a change of pace is added to started.
    void slept(int millis, std::vector<int> &started);

private:
    struct Draw {
        unsigned name;
        int x, y;
    };
    struct Cue {
        unsigned picture;
        int sound;
        std::vector<unsigned> continues, behind;
        int behindX, behindY;
        std::vector<unsigned> quietAfter;
    };
    bool heard(unsigned name) const;
    // Whether the picture name, or one of others, is drawn at x, y in pictures.
    static bool drawnIn(const std::vector<Draw> &pictures, int x, int y, unsigned name,
                        const std::vector<unsigned> &others);

    std::vector<Cue> table;
    std::vector<unsigned> heardNames;  // sorted: every picture a cue looks for
    std::vector<Draw> frame, before;   // the pictures heard in this frame and the one before
    int faster = -1, slower = -1;
    int slowest;
    int pace = -1;  // -1 before the first pause of play
    bool justShown = false;
};

}  // namespace cues
