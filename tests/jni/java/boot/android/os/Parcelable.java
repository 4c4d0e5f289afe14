package android.os;

// Stand-in: what an intent extra that Android passes between processes implements.
public interface Parcelable {}
