-- The stock model's invariants (STOCK.md): uv_StockFault lists every stock row that breaks one,
-- with what it breaks; it is empty when stock, histories, documents and month totals agree.
-- A row whose later events are still to be booked again after a take-back (uv_StockPending:
-- queued, or reached through a transfer from a queued range) is listed as pending; until then
-- its value and the events from the pending one on are not judged.

create or replace view uv_StockFault as
with pending as (
    select Store_ID, From_No from uv_StockPending
), chain as (
    select v.*,
           lag(v.After_Qty, 1, 0::numeric) over w as Before_Qty,
           lag(v.After_Price, 1, 0::numeric) over w as Before_Price,
           lag(v.After_Amount, 1, 0::numeric) over w as Before_Amount,
           row_number() over (partition by v.Store_ID order by v.Post_No desc) as From_End
      from StoreMove v
    window w as (partition by v.Store_ID order by v.Post_No)
), ruled as (
    -- each event booked again from the state before it; a row that was never priced took the
    -- material's standard price of the day, which the event itself recorded
    select c.*, r.*
      from chain c
      left join OperateDtl l on l.OperateDtl_ID = c.OperateDtl_ID
      left join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
      left join ChangePrice p on p.ChangePrice_ID = c.ChangePrice_ID
     cross join lateral (
        select * from udf_StockStep(c.Before_Qty, c.Before_Price, c.Before_Amount, c.Qty,
                                    udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price),
                                    c.Cost_Price)
         where c.ChangePrice_ID is null
        union all
        select * from udf_RepriceStep(c.Before_Qty, c.Before_Amount, p.To_Price)
         where c.ChangePrice_ID is not null) r
), posted_lines as (
    select l.OperateDtl_ID, l.Cost_Price, l.Post_No, h.Store_Dir * l.Qty as Qty, s.Store_ID,
           h.Department_ID, l.Material_ID, l.Color, l.Spec
      from OperateMst h
      join OperateDtl l on l.OperateMst_ID = h.OperateMst_ID
      left join Store s on s.Department_ID = h.Department_ID and s.Material_ID = l.Material_ID
                       and s.Color = l.Color and s.Spec = l.Spec
     where h.Is_Hung = false
), faults as (
    select s.Store_ID, '数量不等于其出入库之和' as Fault
      from Store s
      left join (select Store_ID, sum(Qty) as Qty from StoreMove group by Store_ID) v on v.Store_ID = s.Store_ID
     where s.Qty <> coalesce(v.Qty, 0)
    union all
    select s.Store_ID, '金额不等于出入库金额与重估之和'
      from Store s
      left join (select Store_ID, sum(Amount + Revalue_Amount) as Amount from StoreMove group by Store_ID) v
             on v.Store_ID = s.Store_ID
     where s.Amount <> coalesce(v.Amount, 0)
       and not exists (select 1 from pending p where p.Store_ID = s.Store_ID)
    union all
    select s.Store_ID, '成本价为负'
      from Store s
     where s.Price < 0
    union all
    select s.Store_ID, '库存与其最后一笔出入库后的结存不符'
      from Store s
      join chain c on c.Store_ID = s.Store_ID and c.From_End = 1
     where (s.Qty, s.Price, s.Amount) is distinct from (c.After_Qty, c.After_Price, c.After_Amount)
       and not exists (select 1 from pending p where p.Store_ID = s.Store_ID)
    union all
    select r.Store_ID, '出入库 ' || r.Post_No || ' 不符合成本规则'
      from ruled r
     where ((r.Cost_Price, r.Amount, r.Revalue_Amount, r.After_Qty, r.After_Price, r.After_Amount)
            is distinct from (r.o_cost, r.o_amount, r.o_revalue, r.o_qty, r.o_price, r.o_value)
            or r.Cost_Price < 0)
       and not exists (select 1 from pending p where p.Store_ID = r.Store_ID and p.From_No <= r.Post_No)
    union all
    select coalesce(l.Store_ID, v.Store_ID), '已结算明细与其出入库不符'
      from posted_lines l
      full join StoreMove v on v.OperateDtl_ID = l.OperateDtl_ID
     where v.ChangePrice_ID is null
       and (l.OperateDtl_ID is null or v.Post_No is null
            or (v.Store_ID, v.Qty, v.Cost_Price, v.Post_No) is distinct from (l.Store_ID, l.Qty, l.Cost_Price, l.Post_No))
    union all
    select min(v.Store_ID), '明细重复出入库'
      from StoreMove v
     where v.OperateDtl_ID is not null
     group by v.OperateDtl_ID
    having count(*) > 1
    union all
    select v.Store_ID, '调价记录与其出入库不符'
      from StoreMove v
      left join ChangePrice p on p.ChangePrice_ID = v.ChangePrice_ID
     where v.ChangePrice_ID is not null
       and (p.ChangePrice_ID is null
            or (p.Store_ID, p.To_Price, p.Dif_Amount, p.Qty) is distinct from
               (v.Store_ID, v.Cost_Price, v.Revalue_Amount, v.After_Qty))
    union all
    select coalesce(n.Store_ID, v.Store_ID), '月结存与出入库不符'
      from StoreMonth n
      full join (select Store_ID, date_trunc('month', Operate_Date)::date as Month,
                        sum(Qty) as Qty, sum(Amount + Revalue_Amount) as Amount
                   from StoreMove group by 1, 2) v on v.Store_ID = n.Store_ID and v.Month = n.Month
     where (coalesce(n.Qty, 0), coalesce(n.Amount, 0)) is distinct from (coalesce(v.Qty, 0), coalesce(v.Amount, 0))
    union all
    select l.Store_ID, '调拨出入成本不一致'
      from StoreMove o
      join OperateDtl d on d.OperateDtl_ID = o.OperateDtl_ID
      join OperateMst h on h.OperateMst_ID = d.OperateMst_ID and h.Code_Type = 'DB'
      left join OperateDtl i on i.OperateDtl_ID = udf_TransferPairedLine(d.OperateDtl_ID)
      left join StoreMove l on l.Post_No = i.Post_No
     where (i.Price, l.Cost_Price) is distinct from (o.Cost_Price, o.Cost_Price)
       and not exists (select 1 from pending p
                        where (p.Store_ID = o.Store_ID and p.From_No <= o.Post_No)
                           or (p.Store_ID = l.Store_ID and p.From_No <= l.Post_No))
    union all
    select p.Store_ID, '成本待重算（自出入库 ' || p.From_No || ' 起）'
      from pending p
)
select f.Store_ID, s.Department_ID, s.Material_ID, s.Color, s.Spec, f.Fault
  from faults f
  left join Store s on s.Store_ID = f.Store_ID;
