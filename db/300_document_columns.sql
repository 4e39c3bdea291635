-- Columns of the documents the database assigns. The model is written down in STOCK.md.

-- The kind of a stock document is the series its number came from (GS, XF, RK, CK, PD, DB, DR).
alter table OperateMst
    add column Code_Type varchar(2) generated always as (upper(left(Operate_No::text, 2))) stored;

-- Unit cost at which a posted line moved the stock, and the event it booked (StoreMove.Post_No):
-- a document's events are found through its lines. Both null while the document is hung.
alter table OperateDtl add column Cost_Price numeric(19,6);
alter table OperateDtl add column Post_No bigint;
