package com.whirlix.game;

import android.app.Activity;

// The game's own activity, as the app ships it: a class of the app's loader.
public class GameActivity extends Activity {}
