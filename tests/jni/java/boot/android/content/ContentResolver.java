package android.content;

import standin.Journal;

// Stand-in for android.content.ContentResolver: only its identity matters here.
public class ContentResolver {
  private final String name = Journal.name("ContentResolver");

  @Override
  public String toString() { return name; }
}
