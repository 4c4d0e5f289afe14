package android.net;

import android.os.Parcelable;

// Stand-in for android.net.Uri: an address, parsed from its text. As on Android, the objects
// are of a non-public subclass.
public abstract class Uri implements Parcelable, Comparable<Uri> {
  Uri() {}

  public static Uri parse(String text) { return new StringUri(text); }

  @Override
  public int compareTo(Uri other) { return toString().compareTo(other.toString()); }

  private static final class StringUri extends Uri {
    private final String text;

    StringUri(String text) { this.text = text; }

    @Override
    public String toString() { return text; }
  }
}
