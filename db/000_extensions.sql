-- Case-insensitive text for codes, names and barcodes.
create extension if not exists citext;
