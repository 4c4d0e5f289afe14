package standin;

import android.app.Activity;
import android.content.Context;
import android.content.Intent;
import android.content.res.Configuration;
import android.provider.Settings;
import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;

// What the C++ tests ask of the stand-ins, through plain JNI calls of these static methods.
public final class Harness {
  private static ClassLoader appLoader;

  private Harness() {}

  // Every stand-in back to Android's values, and an empty journal counting objects from 1.
  public static void reset() {
    Journal.reset();
    Intent.reset();
    Context.reset();
    Configuration.reset();
    Settings.Secure.reset();
  }

  // The app's classes (its activity, androidx) come from their own folder through their own
  // loader, as on a device; one loader for the whole run.
  public static synchronized ClassLoader appLoader(String folder) throws Exception {
    if (appLoader == null) {
      appLoader = new URLClassLoader(new URL[] {new File(folder).toURI().toURL()},
          Harness.class.getClassLoader());
    }
    return appLoader;
  }

  // A new game activity of the app's loader, on a device whose UI mode type is `uiModeType`.
  public static Activity newGameActivity(String folder, int uiModeType) throws Exception {
    Class<?> type = Class.forName("com.whirlix.game.GameActivity", true, appLoader(folder));
    Activity activity = (Activity) type.getConstructor().newInstance();
    activity.uiModeType = uiModeType;
    return activity;
  }

  // The app's file provider: its authority and the folder of its one root.
  public static void provideFiles(String folder, String authority, String root) throws Exception {
    Class<?> provider = Class.forName("androidx.core.content.FileProvider", true, appLoader(folder));
    provider.getField("authority").set(null, authority);
    provider.getField("root").set(null, root);
  }

  // Sets a public static field of a stand-in class to text, or to an int when `text` is one and
  // the field is an int.
  public static void setStatic(String className, String field, String text) throws Exception {
    java.lang.reflect.Field member = Class.forName(className).getField(field);
    if (member.getType() == int.class) member.setInt(null, Integer.parseInt(text));
    else member.set(null, text);
  }

  public static void storeSecure(String name, String value) { Settings.Secure.values.put(name, value); }

  private static java.lang.ref.WeakReference<Object> watched;

  // Watches an object without holding it.
  public static void watch(Object object) { watched = new java.lang.ref.WeakReference<>(object); }

  // Whether the watched object is gone after a few collections.
  public static boolean collected() {
    for (int i = 0; i < 5 && watched.get() != null; ++i) System.gc();
    return watched.get() == null;
  }

  public static byte[] utf8(String text) { return text.getBytes(StandardCharsets.UTF_8); }
}
